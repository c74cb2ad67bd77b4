// The cursor the player draws itself where the terminal's own would not
// show on the PC's cells (rxvt-unicode and mlterm, told by their secondary
// device attributes, or any terminal with CELLSHOW_CURSOR=drawn): the cell
// under the PC's cursor underlined in its foreground, blinking, the
// terminal's cursor hidden and its colour untouched; and on every way out
// no underline left and the terminal's cursor shown again.

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/process_probe.h"
#include "tests/e2e/pty_session.h"

namespace cellshow::e2e {
namespace {

constexpr int kPcColumns = 80;
constexpr int kPcRows = 25;

Cells CursorPicture() {
  Cells cells = BlankCells(kPcRows, 0x07);
  PutText(cells, 1, 3, "cursor ready", 0x1E);
  return cells;
}

// The cells of the PC screen that are underlined now.
int UnderlinedCells(const VtermScreen& screen, std::optional<CursorPos>* where = nullptr) {
  int count = 0;
  for (int row = 0; row < kPcRows; ++row) {
    for (int col = 0; col < kPcColumns; ++col) {
      if (!screen.CellAt(row, col).underline) continue;
      ++count;
      if (where != nullptr) *where = CursorPos{row, col};
    }
  }
  return count;
}

// Watches the screen for `span`: how often one cell was underlined and how
// often none, and the most cells ever underlined at once.
struct Watched {
  int on = 0;
  int off = 0;
  int most = 0;
  bool terminal_cursor_seen = false;
  std::optional<CursorPos> at;
};

Watched Watch(PtySession& session, std::chrono::milliseconds span) {
  Watched watched;
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    session.Pump(std::chrono::milliseconds(15));
    const int count = UnderlinedCells(session.screen(), &watched.at);
    watched.most = std::max(watched.most, count);
    (count == 0 ? watched.off : watched.on) += 1;
    if (session.screen().cursor_visible()) watched.terminal_cursor_seen = true;
  }
  return watched;
}

// kQuit: the signal handler's own way out, with the bytes it was armed with.
enum class WayOut { kEnter, kCtrlC, kTerm, kQuit, kStopAndContinue };

struct Case {
  const char* name;
  const char* secondary_attributes;
  const char* setting;  // CELLSHOW_CURSOR, or null
  bool drawn;
  WayOut way_out;
};

TEST(DrawnCursorTest, BlinksAsAnUnderlineAndLeavesNoneOnAnyWayOut) {
  const Case cases[] = {
      {"rxvt-unicode, Enter", "85;95;0", nullptr, true, WayOut::kEnter},
      {"rxvt-unicode, Ctrl-C", "85;95;0", nullptr, true, WayOut::kCtrlC},
      {"rxvt-unicode, SIGTERM", "85;95;0", nullptr, true, WayOut::kTerm},
      {"rxvt-unicode, stop and continue", "85;95;0", nullptr, true, WayOut::kStopAndContinue},
      {"mlterm, Enter", "24;279;0", nullptr, true, WayOut::kEnter},
      {"rxvt-unicode, SIGQUIT", "85;95;0", nullptr, true, WayOut::kQuit},
      {"mlterm, SIGTERM", "24;279;0", nullptr, true, WayOut::kTerm},
      {"mlterm, SIGQUIT", "24;279;0", nullptr, true, WayOut::kQuit},
      {"rxvt-unicode, the terminal's asked", "85;95;0", "terminal", false, WayOut::kEnter},
      {"another terminal", "41;379;0", nullptr, false, WayOut::kEnter},
      {"another terminal, drawn asked", "41;379;0", "drawn", true, WayOut::kCtrlC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowDir show(IntroOnlyShow(CursorPicture(), /*cursor_visible=*/1, /*bright_back=*/0));
    PtyOptions options = show.Options(/*truecolor=*/true);
    options.secondary_attributes = c.secondary_attributes;
    options.job_control = c.way_out == WayOut::kStopAndContinue;
    if (c.setting != nullptr) options.env.push_back(std::string("CELLSHOW_CURSOR=") + c.setting);
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText("cursor ready"));
    // The VGA's cursor turns every 8 of 70 frames a second: some 9 turns.
    const Watched watched = Watch(session, std::chrono::milliseconds(1000));
    if (c.drawn) {
      EXPECT_GT(watched.on, 0);
      EXPECT_GT(watched.off, 0);
      EXPECT_EQ(watched.most, 1);
      EXPECT_FALSE(watched.terminal_cursor_seen);
    } else {
      EXPECT_EQ(watched.most, 0);
      EXPECT_TRUE(watched.terminal_cursor_seen);
    }
    // The terminal's cursor colour is never touched.
    EXPECT_EQ(session.raw().find("\x1b]12;rgb"), std::string::npos);
    // Each way out is taken while the underline is on the screen.
    if (c.drawn) {
      ASSERT_TRUE(session.WaitUntil(
          [](const VtermScreen& screen) { return UnderlinedCells(screen) == 1; },
          "the cursor's underline"));
      // In the foreground of its cell, a blank in 07h: light grey.
      std::optional<CursorPos> at;
      UnderlinedCells(session.screen(), &at);
      ASSERT_TRUE(at.has_value());
      const Cell cell = session.screen().CellAt(at->row, at->col);
      EXPECT_TRUE(ColourIs(cell.fg, VgaTextColour(7), /*truecolor=*/true));
    }

    if (c.way_out == WayOut::kStopAndContinue) {
      session.Signal(SIGTSTP);
      ASSERT_TRUE(WaitForState(session.pid(), 'T', kPromptly));
      ASSERT_TRUE(session.WaitQuiet(std::chrono::milliseconds(100)));
      EXPECT_EQ(UnderlinedCells(session.screen()), 0) << session.screen().Dump();
      EXPECT_TRUE(session.screen().cursor_visible());
      session.Signal(SIGCONT);
      const Watched again = Watch(session, std::chrono::milliseconds(600));
      EXPECT_GT(again.on, 0);
      EXPECT_EQ(again.most, 1);
      session.Send(kEnter);
    } else if (c.way_out == WayOut::kEnter) {
      session.Send(kEnter);
    } else if (c.way_out == WayOut::kCtrlC) {
      session.Send(kCtrlC);
    } else {
      session.Signal(c.way_out == WayOut::kTerm ? SIGTERM : SIGQUIT);
    }
    const ExitResult result = session.WaitExit();
    EXPECT_TRUE(result.ended) << result.Describe();
    // Enter ends the show, which clears the screen; the others keep the
    // last picture.
    const bool kept = c.way_out != WayOut::kEnter && c.way_out != WayOut::kStopAndContinue;
    EXPECT_EQ(session.screen().Find("cursor ready"), kept) << session.screen().Dump();
    EXPECT_EQ(UnderlinedCells(session.screen()), 0) << session.screen().Dump();
    EXPECT_TRUE(TerminalRestored(session));
  }
}

// A setting that names no choice is said in plain words, and nothing is
// drawn.
TEST(DrawnCursorTest, ASettingOfAnotherValueIsAClearError) {
  ShowDir show(IntroOnlyShow(CursorPicture(), 1, 0));
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.env.push_back("CELLSHOW_CURSOR=blinking");
  PtySession session(options);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status != 0) << result.Describe();
  EXPECT_NE(session.raw().find("CELLSHOW_CURSOR is 'blinking'; it may be 'terminal' or 'drawn'"),
            std::string::npos)
      << session.raw();
  EXPECT_FALSE(session.screen().Find("cursor ready"));
}

}  // namespace
}  // namespace cellshow::e2e
