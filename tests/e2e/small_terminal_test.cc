// A terminal of the size most open with, 80 x 24, one row short of the PC
// screen: the player asks it to grow. One that does plays, and is asked for
// its own size back at the end; one that does not shows what is missing, and
// the last report is still readable after the end, as plain lines.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/interrupt_fixture.h"

namespace cellshow::e2e {
namespace {

constexpr int kTerminalRows = 24;
constexpr std::string_view kGrowRequest = "\x1b[8;25;80t";
constexpr std::string_view kSizeBackRequest = "\x1b[8;24;80t";

PtyOptions Small(PtyOptions options, bool honours_size_request) {
  options.rows = kTerminalRows;
  options.cols = kScreenColumns;
  options.honours_size_request = honours_size_request;
  return options;
}

// Every row, each as wide as the terminal, one after another: a line that
// the terminal wrapped reads as one.
std::string AllText(const VtermScreen& screen) {
  std::string text;
  for (int row = 0; row < screen.rows(); ++row) text += screen.RowText(row, screen.cols());
  return text;
}

TEST(SmallTerminalTest, AWindowThatGrowsPlaysAndIsAskedForItsSizeBack) {
  ShowDir show(InterruptShow());
  PtySession session(Small(show.Options(/*truecolor=*/true), /*honours_size_request=*/true));
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  EXPECT_EQ(session.rows(), kScreenRows);
  EXPECT_FALSE(session.screen().Find("This presentation needs")) << session.screen().Dump();
  EXPECT_LT(session.raw().find(kGrowRequest), session.raw().find("\x1b[2J"))
      << "asked before anything is drawn";

  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  const size_t back = session.raw().rfind(kSizeBackRequest);
  ASSERT_NE(back, std::string::npos) << "the window's own size was not asked back";
  EXPECT_GT(back, session.raw().find("\x1b[?25h")) << "asked back as the terminal is given back";
  EXPECT_EQ(session.rows(), kTerminalRows);
  EXPECT_TRUE(TerminalRestored(session));
}

// A window narrower than the picture that grew for it is not shrunk back
// under the menu left on the screen by Ctrl-C: a terminal that re-wraps
// lines would break each of its rows in two. The menu stays readable.
TEST(SmallTerminalTest, ANarrowWindowThatGrewKeepsItsSizeUnderTheLastPicture) {
  ShowDir show(InterruptShow());
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.cols = 60;
  options.rows = 20;
  options.honours_size_request = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_EQ(session.cols(), kScreenColumns);
  session.Send(kCtrlC);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 255) << result.Describe();
  EXPECT_EQ(session.raw().find("\x1b[8;20;60t"), std::string::npos) << "shrunk under the picture";
  EXPECT_EQ(session.cols(), kScreenColumns);
  EXPECT_EQ(session.rows(), kScreenRows);
  EXPECT_TRUE(session.screen().Find(">Open page<")) << session.screen().Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

TEST(SmallTerminalTest, AWindowThatStaysSmallStillShowsTheReportAfterTheEnd) {
  testing::ScratchDir dir;
  const auto program = BindPlayer(dir.path(), "NOPE.DAT");
  PtySession session(Small(PlayerOptions(program, dir.path(), /*truecolor=*/true),
                           /*honours_size_request=*/false));
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 2);
  EXPECT_LT(session.raw().find(kGrowRequest), session.raw().find("\x1b[2J"));
  EXPECT_EQ(session.raw().find(kSizeBackRequest), std::string::npos)
      << "the window never grew: there is nothing to ask back";

  const std::string text = AllText(session.screen());
  // The notice says what is missing; below it, once the terminal is given
  // back, the report in plain words, with the name and the directory.
  EXPECT_NE(text.find("this one is 80 x 24, 1 row"), std::string::npos) << session.screen().Dump();
  const std::string report = "(2) - File not found! Looked for \"NOPE.DAT\" in " +
                             dir.path().string() + ".";
  EXPECT_NE(text.find(report), std::string::npos) << session.screen().Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

}  // namespace
}  // namespace cellshow::e2e
