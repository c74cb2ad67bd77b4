// A terminal whose palette the player may set: the text colours go through
// its 16 entries, set from the DAC. Whenever the terminal is given back (a
// stop from outside, the end) every entry is set back to the colour the
// terminal reported for it at the start, and once the player has the
// terminal again every entry is set anew: the give-back changed them all.

#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The entries set from the DAC (two hex digits a component) in `raw`.
int DacEntriesSet(const std::string& raw) {
  static const std::regex kSet("\x1b\\]4;([0-9]+);rgb:[0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{2}\x1b\\\\");
  return static_cast<int>(std::distance(std::sregex_iterator(raw.begin(), raw.end(), kSet),
                                        std::sregex_iterator()));
}

// Where every entry is first set back, in order, to the colour the
// terminal reported; npos when they are not.
size_t SetBackAt(const std::string& raw) {
  std::string want;
  for (int entry = 0; entry < 16; ++entry) {
    want += "\x1b]4;" + std::to_string(entry) + ";" + ReportedPaletteColour(entry) + "\x1b\\";
  }
  return raw.find(want);
}

bool AllSetBack(const std::string& raw) { return SetBackAt(raw) != std::string::npos; }

::testing::AssertionResult Stopped(pid_t pid) {
  const auto deadline = Clock::now() + kPromptly;
  while (Clock::now() < deadline) {
    if (ProcessState(pid) == 'T') return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(milliseconds(5));
  }
  return ::testing::AssertionFailure() << "the player did not stop";
}

TEST(PalettePathTest, EntriesAreSetBackWheneverTheTerminalIsGivenBack) {
  ShowDir show(InterruptShow());
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.job_control = true;
  options.answers_palette = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_EQ(DacEntriesSet(session.raw()), 16);
  EXPECT_FALSE(AllSetBack(session.raw()));

  size_t from = session.raw().size();
  session.Signal(SIGTSTP);
  ASSERT_TRUE(Stopped(session.pid()));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_TRUE(AllSetBack(session.raw().substr(from)));

  from = session.raw().size();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitQuiet(milliseconds(200)));
  EXPECT_EQ(DacEntriesSet(session.raw().substr(from)), 16);

  from = session.raw().size();
  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_TRUE(AllSetBack(session.raw().substr(from)));
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

// A terminal whose palette the player sets, that COLORTERM and DECRQSS do
// not tell to have 24-bit colour, but who it says it is does: after Ctrl-C
// and after SIGTERM, as after Esc, the last picture is drawn again in
// 24-bit colour as its palette is set back. Another that says nothing of
// it keeps the picture in the 256-colour palette's nearest colours.
TEST(PalettePathTest, TheLastPictureIsKeptInDirectColourWhereTheTerminalIsKnownToHaveIt) {
  struct Case {
    const char* name;
    const char* secondary_attributes;
    int signal_number;  // 0: Ctrl-C, typed
    bool truecolor;
  };
  const Case cases[] = {
      {"rxvt-unicode, Ctrl-C", "85;95;0", 0, true},
      {"rxvt-unicode, SIGTERM", "85;95;0", SIGTERM, true},
      {"mlterm, SIGTERM", "24;279;0", SIGTERM, true},
      {"another, Ctrl-C", "41;379;0", 0, false},
      {"another, SIGTERM", "41;379;0", SIGTERM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowDir show(InterruptShow());
    PtyOptions options = show.Options(/*truecolor=*/false);
    options.answers_palette = true;
    options.sgr_report = SgrReport::kNone;
    options.secondary_attributes = c.secondary_attributes;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText(">Open page<"));
    ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
    if (c.signal_number != 0) {
      session.Signal(c.signal_number);
    } else {
      session.Send(kCtrlC);
    }
    const ExitResult result = session.WaitExit();
    const int want_status = c.signal_number != 0 ? 128 + c.signal_number : 255;
    EXPECT_TRUE(result.exited && result.status == want_status) << result.Describe();
    // The palette is set back before the picture is drawn in 24-bit colour:
    // a terminal that took a 24-bit colour an entry had then as that entry
    // would show the entry's own colour afterwards.
    const size_t set_back = SetBackAt(session.raw());
    ASSERT_NE(set_back, std::string::npos);
    if (c.truecolor) {
      EXPECT_NE(session.raw().find("48;2;0;0;170", set_back), std::string::npos);
    }
    // "MENU SCREEN" in yellow on blue, where it was.
    CursorPos at;
    ASSERT_TRUE(session.screen().Find("MENU SCREEN", &at)) << session.screen().Dump();
    const Cell cell = session.screen().CellAt(at.row, at.col);
    EXPECT_TRUE(ColourIs(cell.fg, VgaTextColour(14), c.truecolor));
    EXPECT_TRUE(ColourIs(cell.bg, VgaTextColour(1), c.truecolor));
    EXPECT_TRUE(TerminalRestored(session));
  }
}

}  // namespace
}  // namespace cellshow::e2e
