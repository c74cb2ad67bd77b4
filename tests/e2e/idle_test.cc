// A player waiting at a menu does nothing: it uses next to no processor time
// and sends nothing to the terminal, with or without idle release.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr milliseconds kIdleSpan{2000};
// The most of one processor a waiting player may use.
constexpr double kMostShare = 0.01;
// A few, for whatever the system wakes it for; a player that wakes every
// frame shows 70.
constexpr double kMostWakeupsPerSecond = 5;

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

class IdleTest : public ::testing::TestWithParam<bool> {};

TEST_P(IdleTest, WaitingAtAMenuCostsNothing) {
  const bool idle_release = GetParam();
  const std::string mode = idle_release ? "On" : "Off";
  ShowDir show(InterruptShow(idle_release ? 1 : 0));
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(200)));

  const size_t sent_before = session.raw().size();
  const auto cpu_before = CpuTime(session.pid());
  const auto wakeups_before = VoluntaryContextSwitches(session.pid());
  const auto wall_before = Clock::now();
  while (Clock::now() - wall_before < kIdleSpan) session.Pump(milliseconds(50));
  const auto cpu_after = CpuTime(session.pid());
  const auto wakeups_after = VoluntaryContextSwitches(session.pid());
  const double seconds = std::chrono::duration<double>(Clock::now() - wall_before).count();
  ASSERT_TRUE(cpu_before && cpu_after && wakeups_before && wakeups_after) << "the player is gone";

  const double share = std::chrono::duration<double>(*cpu_after - *cpu_before).count() / seconds;
  const std::string percent = Formatted("%.3f%%", share * 100);
  ReportFigure("MenuCpu_IdleRelease" + mode, percent);
  // How often it wakes shows why, when it spends too much.
  ReportFigure("MenuWakeupsPerSecond_IdleRelease" + mode,
               Formatted("%.0f", static_cast<double>(*wakeups_after - *wakeups_before) / seconds));
  EXPECT_LT(share, kMostShare) << "the waiting player used " << percent << " of a processor";
  // Nothing on the screen can change while it waits: it sleeps until a key
  // comes, not once a frame.
  EXPECT_LE(static_cast<double>(*wakeups_after - *wakeups_before) / seconds, kMostWakeupsPerSecond);
  EXPECT_EQ(session.raw().size(), sent_before)
      << "the waiting player sent " << session.raw().size() - sent_before << " bytes";

  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
}

INSTANTIATE_TEST_SUITE_P(IdleRelease, IdleTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "On" : "Off"; });

}  // namespace
}  // namespace cellshow::e2e
