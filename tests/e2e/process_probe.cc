/*
 * Answers questions about processes by parsing the text files under /proc afresh on each call, so
 * a result is a snapshot and nothing is kept between calls. One helper splits the stat line into
 * fields, and the lookups of terminal, state and session, and of processor time as a fallback,
 * pick theirs by number. A process whose file can no longer be read yields no value, or is passed
 * over in the session scan.
 */
#include "tests/e2e/process_probe.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace cellshow::e2e {
namespace {

// The fields of /proc/PID/stat after the command name, which may itself
// hold blanks and parentheses: the state is field 3 of the whole line.
std::optional<std::vector<std::string>> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The last parenthesis ends the name even when the name holds some itself: in `7 (a) b) S 1` the
  // fields start at S.
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Field n (1-based, as proc(5) counts) from the fields after the name.
constexpr size_t Field(size_t n) { return n - 3; }

}  // namespace

std::optional<std::chrono::nanoseconds> CpuTime(pid_t pid) {
  // Every thread's share, so that work moved off the main thread counts too.
  std::error_code error;
  long long running_ns = 0;
  bool any = false;
  // With the error_code argument, a directory that cannot be opened gives an empty loop, which
  // leads on to the stat fallback.
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long task_ns = 0;
    if (schedstat >> task_ns) {
      running_ns += task_ns;
      any = true;
    }
  }
  // A thread that has run for 0 ns still sets `any`, so a true zero is not taken for a missing
  // schedstat.
  if (any) return std::chrono::nanoseconds(running_ns);
  const auto fields = StatFields(pid);
  if (!fields || fields->size() <= Field(15) || (*fields)[Field(3)] == "Z") return std::nullopt;
  const long long ticks =
      std::atoll((*fields)[Field(14)].c_str()) + std::atoll((*fields)[Field(15)].c_str());
  // Multiplying first keeps the fraction of a second: at 100 ticks a second, 250 ticks give
  // 2,500,000,000 ns, where dividing first would give 2 s.
  return std::chrono::nanoseconds(ticks * 1'000'000'000LL / ::sysconf(_SC_CLK_TCK));
}

std::optional<long> ControllingTerminal(pid_t pid) {
  const auto fields = StatFields(pid);
  if (!fields || fields->size() <= Field(7)) return std::nullopt;
  return std::atol((*fields)[Field(7)].c_str());
}

std::optional<long long> VoluntaryContextSwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  constexpr std::string_view kKey = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);) {
    // The key must start the line, because the nonvoluntary_ctxt_switches line contains the same
    // text further in.
    if (line.rfind(kKey, 0) == 0) return std::atoll(line.c_str() + kKey.size());
  }
  return std::nullopt;
}

std::optional<char> ProcessState(pid_t pid) {
  const auto fields = StatFields(pid);
  if (!fields || fields->size() <= Field(3) || (*fields)[Field(3)].empty()) return std::nullopt;
  return (*fields)[Field(3)][0];
}

std::vector<pid_t> SessionMembers(pid_t session) {
  std::vector<pid_t> members;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Process directories have all-digit names; this skips entries such as `self`.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
    const auto fields = StatFields(pid);
    // A process may end between the listing and this read.
    if (!fields || fields->size() <= Field(6)) continue;
    if ((*fields)[Field(3)] == "Z") continue;
    if (std::atoi((*fields)[Field(6)].c_str()) == session) members.push_back(pid);
  }
  return members;
}

::testing::AssertionResult WaitForState(pid_t pid, char state, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // An absent state equals no letter, so a vanished process is polled until the deadline and
    // then reported as '?'.
    if (ProcessState(pid) == state) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto now = ProcessState(pid);
  return ::testing::AssertionFailure() << "process state " << (now ? *now : '?') << ", not "
                                       << state;
}

}  // namespace cellshow::e2e
