// The process checks the player tests lean on, against shell stand-ins: a
// spinning loop and a sleeper tell apart, and a process left behind in the
// session is found.

#include "tests/e2e/process_probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/pty_session.h"

namespace cellshow::e2e {
namespace {

using std::chrono::duration_cast;
using Clock = std::chrono::steady_clock;

PtyOptions Shell(const std::string& script) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.env = TerminalEnvironment(false);
  return options;
}

// The share of one processor that `session`'s program used over `span`.
double CpuShare(PtySession& session, milliseconds span) {
  const auto cpu_before = CpuTime(session.pid());
  const auto wall_before = Clock::now();
  while (Clock::now() - wall_before < span) session.Pump(milliseconds(20));
  const auto cpu_after = CpuTime(session.pid());
  const auto wall = Clock::now() - wall_before;
  if (!cpu_before || !cpu_after) return -1;
  return static_cast<double>((*cpu_after - *cpu_before).count()) /
         static_cast<double>(duration_cast<std::chrono::nanoseconds>(wall).count());
}

// The voluntary context switches of `session`'s program over `span`, once
// it has gone to sleep at least once.
long long WakeupsOver(PtySession& session, milliseconds span) {
  const auto deadline = Clock::now() + milliseconds(2000);
  while (VoluntaryContextSwitches(session.pid()).value_or(0) == 0 && Clock::now() < deadline) {
    session.Pump(milliseconds(5));
  }
  const auto before = VoluntaryContextSwitches(session.pid());
  const auto start = Clock::now();
  while (Clock::now() - start < span) session.Pump(milliseconds(20));
  const auto after = VoluntaryContextSwitches(session.pid());
  return before && after ? *after - *before : -1;
}

TEST(ProcessProbeTest, TellsASpinningProcessFromAWaitingOne) {
  PtySession spinning(Shell("echo ready; while :; do :; done"));
  ASSERT_TRUE(spinning.WaitForText("ready"));
  EXPECT_GT(CpuShare(spinning, milliseconds(300)), 0.3);

  PtySession ticking(Shell("echo ready; while :; do sleep 0.01; done"));
  ASSERT_TRUE(ticking.WaitForText("ready"));
  EXPECT_GT(WakeupsOver(ticking, milliseconds(300)), 10);

  PtySession waiting(Shell("echo ready; exec sleep 30"));
  ASSERT_TRUE(waiting.WaitForText("ready"));
  EXPECT_EQ(WakeupsOver(waiting, milliseconds(300)), 0) << "a sleeper never wakes";
  const double share = CpuShare(waiting, milliseconds(300));
  EXPECT_GE(share, 0.0);
  EXPECT_LT(share, 0.01);
}

TEST(ProcessProbeTest, SeesWhetherTheTerminalIsTheControllingOne) {
  for (const bool controlling : {true, false}) {
    PtyOptions options = Shell("echo ready; exec sleep 30");
    options.controlling_terminal = controlling;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText("ready"));
    const auto tty = ControllingTerminal(session.pid());
    ASSERT_TRUE(tty.has_value());
    EXPECT_EQ(*tty != 0, controlling) << "device " << *tty;
  }
}

TEST(ProcessProbeTest, FindsWhatAProgramLeftInItsSession) {
  {
    PtySession session(Shell("exit 0"));
    const pid_t pid = session.pid();
    ASSERT_TRUE(session.WaitExit().exited);
    EXPECT_TRUE(SessionMembers(pid).empty());
    EXPECT_FALSE(CpuTime(pid).has_value()) << "a reaped process has no processor time";
  }
  // A child that ignores the hangup outlives the session's leader.
  PtySession session(Shell("trap '' HUP; sleep 30 & echo started; exit 0"));
  const pid_t pid = session.pid();
  ASSERT_TRUE(session.WaitExit().exited);
  const std::vector<pid_t> left = SessionMembers(pid);
  EXPECT_EQ(left.size(), 1u);
  for (const pid_t orphan : left) ::kill(orphan, SIGKILL);
}

}  // namespace
}  // namespace cellshow::e2e
