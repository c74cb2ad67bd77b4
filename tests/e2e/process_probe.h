#pragma once
// What the kernel says about a process: the processor time it has used, and
// which processes are in a session. A player that spins while it waits, or
// leaves a process behind, shows up here.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace cellshow::e2e {

// The processor time `pid` has used so far, user and system together; none
// when the process is gone. From /proc/PID/schedstat (nanoseconds) where the
// kernel has it, else from the clock ticks in /proc/PID/stat.
std::optional<std::chrono::nanoseconds> CpuTime(pid_t pid);

// The device number of the process's controlling terminal, 0 for none;
// none when the process is gone.
std::optional<long> ControllingTerminal(pid_t pid);

// How often the process has given up the processor of its own accord so
// far (each time it went to sleep: a wait, a poll, a read).
std::optional<long long> VoluntaryContextSwitches(pid_t pid);

// The process's state letter as proc(5) shows it: R, S, T (stopped), Z...;
// none when the process is gone.
std::optional<char> ProcessState(pid_t pid);

// Waits up to `timeout` for the process to be in `state`.
::testing::AssertionResult WaitForState(pid_t pid, char state, std::chrono::milliseconds timeout);

// The live processes (zombies left out) whose session is `session`.
std::vector<pid_t> SessionMembers(pid_t session);

}  // namespace cellshow::e2e
