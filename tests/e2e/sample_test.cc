// The sample presentation that the build binds, played from start to end in a
// terminal as a user would: its framed intro scrolls in, the menu fades in,
// the closing screen comes, and the terminal is left as it was found with the
// last picture on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

// Fades take 64 steps of a frame and the sample's delay each: give them room.
constexpr milliseconds kFadeWait{10000};

// Waits until a fade has brought a cell's foreground to `want`.
::testing::AssertionResult WaitForColour(PtySession& session, int row, int col, const Rgb& want,
                                         bool truecolor, milliseconds timeout = kFadeWait) {
  return session.WaitUntil(
      [&](const VtermScreen& s) {
        return static_cast<bool>(ColourIs(s.CellAt(row, col).fg, want, truecolor));
      },
      "colour " + ToString(want) + " at row " + std::to_string(row) + " col " + std::to_string(col),
      timeout);
}

class SampleTest : public ::testing::TestWithParam<ColourTerminal> {};

TEST_P(SampleTest, PlaysFromIntroToTheEnd) {
  const bool truecolor = GetParam().truecolor;
  const fs::path sample_dir = CELLSHOW_SAMPLE_DIR;
  ASSERT_TRUE(fs::exists(sample_dir / "sample-player")) << "the build makes the sample";
  PtySession session(PlayerOptions(sample_dir / "sample-player", sample_dir, GetParam()));
  const VtermScreen& screen = session.screen();

  // The intro: a frame with a colour-coded title; the page scrolls in.
  ASSERT_TRUE(session.WaitForText("Welcome to cellshow"));
  CursorPos welcome;
  ASSERT_TRUE(screen.Find("Welcome", &welcome));
  const Cell w = screen.CellAt(welcome.row, welcome.col);
  EXPECT_TRUE(ColourIs(w.fg, VgaTextColour(15), truecolor)) << "the title's |15";
  CursorPos to;
  ASSERT_TRUE(screen.Find("to cellshow", &to));
  EXPECT_TRUE(ColourIs(screen.CellAt(to.row, to.col + 3).fg, VgaTextColour(14), truecolor))
      << "the title's |14";
  EXPECT_TRUE(ColourIs(screen.CellAt(to.row, to.col).fg, VgaTextColour(11), truecolor))
      << "the title's |11";
  // The frame's top left corner: cyan double lines on blue.
  const Cell corner = screen.CellAt(0, 0);
  EXPECT_EQ(corner.code_point, U'\u2554');
  EXPECT_TRUE(ColourIs(corner.fg, VgaTextColour(11), truecolor));
  EXPECT_TRUE(ColourIs(corner.bg, VgaTextColour(1), truecolor));
  // The page scrolls all the way in by itself.
  ASSERT_TRUE(session.WaitForText("Row 40 of 40", kFadeWait));
  EXPECT_FALSE(screen.cursor_visible()) << "the sample hides the cursor";

  // Enter leaves the intro; it fades out and the menu fades in.
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("The cellshow sample", kFadeWait));
  ASSERT_TRUE(session.WaitForText("\u25BARead the intro again\u25C4"));
  CursorPos heading;
  ASSERT_TRUE(screen.Find("The cellshow sample", &heading));
  ASSERT_TRUE(WaitForColour(session, heading.row, heading.col, VgaTextColour(14), truecolor));
  EXPECT_TRUE(ColourIs(screen.CellAt(heading.row, heading.col).bg, VgaTextColour(1), truecolor));

  session.Send(kDown);
  ASSERT_TRUE(session.WaitForText("\u25BALeave the sample"));
  EXPECT_TRUE(screen.Find(" Read the intro again ")) << screen.Dump();
  session.Send(kEnter);

  // The closing screen, then the end.
  ASSERT_TRUE(session.WaitForText("Thank you for watching.", kFadeWait));
  CursorPos thanks;
  ASSERT_TRUE(screen.Find("Thank you", &thanks));
  ASSERT_TRUE(WaitForColour(session, thanks.row, thanks.col, VgaTextColour(15), truecolor));
  session.Send(kEnter);
  const ExitResult result = session.WaitExit(kFadeWait);
  ASSERT_TRUE(result.exited) << result.Describe() << "\n" << screen.Dump();
  EXPECT_EQ(result.status, 0);

  // The last picture is the cleared screen the closing page left: the
  // terminal is cleared in its own colours, with no trace of what it held
  // before, and the prompt at the top.
  EXPECT_TRUE(ErasedInTerminalColours(screen));
  EXPECT_EQ(screen.Cursor(), (CursorPos{0, 0})) << screen.Dump();
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Colours, SampleTest, ::testing::Values(kSaysTrueColour, kSilentXterm256),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cellshow::e2e
