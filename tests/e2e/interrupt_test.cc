// Ways out that the presentation did not plan: Ctrl-C typed, and SIGTERM,
// SIGHUP and SIGINT sent from outside, at a menu, in a page, in the middle
// of a scroll-in and in the middle of a fade. Each ends the player promptly,
// leaves no process behind, and gives the terminal back with the last
// picture still on it.

#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/e2e/interrupt_fixture.h"

namespace cellshow::e2e {
namespace {

struct End {
  const char* name;
  int signal;  // 0: Ctrl-C typed at the keyboard
};
// Names the case in test listings.
void PrintTo(const End& end, std::ostream* out) { *out << end.name; }

const End kEnds[] = {
    {"CtrlC", 0},
    {"Term", SIGTERM},
    {"Hup", SIGHUP},
    {"Int", SIGINT},
};

// Long enough to see how late a slow end comes, for the report.
constexpr milliseconds kMeasureWait{20000};

class InterruptTest : public ::testing::TestWithParam<std::tuple<End, Place>> {};

TEST_P(InterruptTest, EndsPromptlyAndGivesTheTerminalBack) {
  const auto& [end, place] = GetParam();
  ShowDir show(InterruptShow());
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(place.reach(session));
  EXPECT_FALSE(session.screen().cursor_visible()) << "the presentation hides the cursor";

  const auto asked_at = std::chrono::steady_clock::now();
  if (end.signal == 0) {
    session.Send(kCtrlC);
  } else {
    session.Signal(end.signal);
  }
  const ExitResult result = session.WaitExit(kMeasureWait);
  ASSERT_TRUE(result.ended) << "still running " << kMeasureWait.count() << " ms after " << end.name
                            << "\n"
                            << session.screen().Dump();
  const long long took_ms = MillisecondsSince(asked_at, result);
  ReportFigure(std::string(end.name) + "_" + place.name + "_end_ms", std::to_string(took_ms));
  EXPECT_LE(took_ms, kPromptly.count())
      << end.name << " " << place.name << " took " << took_ms << " ms to end the player";
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_TRUE(NothingLeftBehind(session.pid()));

  const VtermScreen& screen = session.screen();
  if (end.signal == 0) {
    EXPECT_EQ(result.status, 255) << result.Describe();
    ASSERT_TRUE(screen.Find("^C")) << screen.Dump();
  } else {
    // The front end ends the way a shell reports a program that a signal
    // stopped: status 128 + the signal's number.
    EXPECT_EQ(result.status, 128 + end.signal) << result.Describe();
  }
  const bool other_after_ctrl_c = end.signal == 0 && place.shows_after_ctrl_c != nullptr;
  const char* last_picture = other_after_ctrl_c ? place.shows_after_ctrl_c : place.shows;
  const int lowest_row = other_after_ctrl_c ? place.lowest_row_after_ctrl_c : place.lowest_row;
  EXPECT_EQ(screen.Cursor(), BelowRow(lowest_row)) << screen.Dump();
  EXPECT_TRUE(screen.Find(last_picture)) << "the last picture is gone\n" << screen.Dump();
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Ends, InterruptTest,
                         ::testing::Combine(::testing::ValuesIn(kEnds),
                                            ::testing::ValuesIn(Places())),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "At" +
                                  std::get<1>(test.param).name;
                         });

// Alt+Shift+P sends ESC P, which begins a terminal's answer string; Ctrl-C
// typed right after it comes in the same read. It still ends the player,
// and without waiting for the string to be given up.
TEST(CtrlCAfterAnAltKeyTest, EndsThePlayer) {
  ShowDir show(InterruptShow());
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));

  session.Send("\x1bP\x03");
  // A hang guard only: swallowed, the Ctrl-C would never end the player.
  const ExitResult result = session.WaitExit(kMeasureWait);
  ASSERT_TRUE(result.ended) << "Ctrl-C after ESC P was swallowed\n" << session.screen().Dump();
  EXPECT_TRUE(result.exited && result.status == 255) << result.Describe();
  EXPECT_TRUE(session.screen().Find("^C")) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find("MENU SCREEN")) << session.screen().Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

}  // namespace
}  // namespace cellshow::e2e
