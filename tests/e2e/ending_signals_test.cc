// Every signal that would end the player gives the terminal back first, a
// terminal that no longer reads cannot keep an ending signal from ending it,
// and a stop from outside hands the terminal to the shell until the player
// is continued.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

using Clock = std::chrono::steady_clock;
// How long a test waits for an end that should come at once: a guard
// against a hang, not a measure.
constexpr milliseconds kHangGuard{20000};

struct EndingSignal {
  const char* name;
  int signo;
  // True: the signal's own default action ends the process (after the
  // terminal is given back), as it would dump core; false: the run ends on
  // its ordinary way out with status 128 + the signal.
  bool default_action;
};
// Names the case in test listings.
void PrintTo(const EndingSignal& s, std::ostream* out) { *out << s.name; }

const EndingSignal kSignals[] = {
    {"Quit", SIGQUIT, true},  {"Trap", SIGTRAP, true},   {"CpuLimit", SIGXCPU, true},
    {"Usr1", SIGUSR1, false}, {"Usr2", SIGUSR2, false},  {"Alarm", SIGALRM, false},
    {"Pipe", SIGPIPE, false}, {"Prof", SIGPROF, false},  {"Power", SIGPWR, false},
};

PtyOptions NoCoreDumps(PtyOptions options) {
  options.limits.push_back({RLIMIT_CORE, 0});
  return options;
}

class OtherEndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(OtherEndingSignalTest, GivesTheTerminalBackFirst) {
  const EndingSignal& s = GetParam();
  ShowDir show(InterruptShow());
  PtySession session(NoCoreDumps(show.Options(/*truecolor=*/true)));
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));

  const auto asked_at = Clock::now();
  session.Signal(s.signo);
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.ended) << result.Describe();
  EXPECT_LE(MillisecondsSince(asked_at, result), kPromptly.count());
  if (s.default_action) {
    EXPECT_FALSE(result.exited) << result.Describe();
    EXPECT_EQ(result.signal, s.signo) << result.Describe();
  } else {
    EXPECT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.status, 128 + s.signo) << result.Describe();
  }
  EXPECT_TRUE(session.screen().Find("MENU SCREEN")) << "the last picture is gone\n"
                                                    << session.screen().Dump();
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherEndingSignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& test) { return std::string(test.param.name); });

// Two screens in which every cell differs from the next in colour and
// glyph, so that each costs a terminal tens of kilobytes to draw: a menu
// over one, and its only item showing the other.
std::vector<uint8_t> HeavyShow() {
  auto busy = [](uint8_t seed) {
    Cells cells = BlankCells(kScreenRows, 0x07);
    for (size_t i = 0; i < cells.size(); i += 2) {
      const auto cell = static_cast<uint8_t>(i / 2 + seed);
      cells[i] = static_cast<uint8_t>('A' + cell % 26);
      cells[i + 1] = static_cast<uint8_t>((cell * 37 + seed) & 0x7F);
    }
    return cells;
  };
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(busy(0)));
  ItemRecord item;
  item.SetLabelNormal("|07 Page ");
  item.SetLabelSelected("|15>Page<");
  item.SetLabelCol(30);
  item.SetLabelRow(10);
  item.SetAction(ItemAction::kShowPage);
  b.SetPage(m, b.AddItem(m, item), b.AddPicture(busy(3)));
  return b.Build();
}

struct StallCase {
  const char* name;
  int signo;
};
void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledTerminalTest : public ::testing::TestWithParam<StallCase> {};

// The terminal stops reading (a hung link, a frozen emulator) while the
// player has screens to draw: an ending signal still ends it within a
// second, and the terminal gets its own mode back.
TEST_P(StalledTerminalTest, EndingSignalEndsThePlayerAnyway) {
  const StallCase& c = GetParam();
  ShowDir show(HeavyShow());
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText(">Page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));

  // From here on nothing is read: every switch between the two screens
  // asks for more than the terminal's buffers hold.
  for (int i = 0; i < 6; ++i) {
    session.Send(kEnter);
    std::this_thread::sleep_for(milliseconds(60));
    session.Send(kEsc);
    std::this_thread::sleep_for(milliseconds(120));
  }
  ASSERT_FALSE(session.HasEnded());
  session.Signal(c.signo);
  const auto asked_at = Clock::now();
  while (!session.HasEnded() && Clock::now() - asked_at < milliseconds(3000)) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto took =
      std::chrono::duration_cast<milliseconds>(Clock::now() - asked_at).count();
  ASSERT_TRUE(session.HasEnded()) << "still running 3 s after the signal, with nobody reading";
  ReportFigure(std::string("StalledTerminal_") + c.name + "_end_ms", std::to_string(took));
  EXPECT_LE(took, kPromptly.count());

  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 128 + c.signo) << result.Describe();
  EXPECT_EQ(session.CurrentSettings(), session.initial_settings())
      << session.CurrentSettings().Describe();
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminalTest,
                         ::testing::Values(StallCase{"Term", SIGTERM}, StallCase{"Hup", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

// Ctrl-C typed while the terminal shows nothing more (output stopped, as a
// terminal paused by XOFF or a link that hangs): the player must not wait
// for the terminal to read again before it ends, and the keys typed before
// Ctrl-C must not keep it waiting either.
TEST(StalledTerminalKeysTest, CtrlCEndsThePlayerAnyway) {
  ShowDir show(HeavyShow());
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText(">Page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));

  for (int i = 0; i < 6; ++i) {
    session.Send(kEnter);
    std::this_thread::sleep_for(milliseconds(60));
    session.Send(kEsc);
    std::this_thread::sleep_for(milliseconds(120));
  }
  ASSERT_FALSE(session.HasEnded());
  session.Send(std::string(kDown) + "x" + std::string(kCtrlC));
  // Without reading the terminal: a hang guard, long, and no measure.
  const auto asked_at = Clock::now();
  while (!session.HasEnded() && Clock::now() - asked_at < kHangGuard) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(session.HasEnded()) << "still running after Ctrl-C, with nobody reading";
  ReportFigure("StalledTerminal_CtrlC_end_ms",
               std::to_string(std::chrono::duration_cast<milliseconds>(Clock::now() - asked_at)
                                  .count()));

  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 255) << result.Describe();
  EXPECT_EQ(session.CurrentSettings(), session.initial_settings())
      << session.CurrentSettings().Describe();
  EXPECT_TRUE(TerminalRestored(session));
}

// A stop from outside (kill -TSTP; Ctrl-Z itself is a key in raw mode): the
// terminal is the shell's while the player is stopped, and the player's
// again, drawn whole, once it is continued.
TEST(StopAndContinueTest, GivesTheTerminalBackWhileStopped) {
  ShowDir show(InterruptShow());
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.job_control = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(">Open page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  const LineSettings raw = session.CurrentSettings();
  ASSERT_NE(raw, session.initial_settings());

  session.Signal(SIGTSTP);
  ASSERT_TRUE(WaitForState(session.pid(), 'T', kPromptly));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_EQ(session.CurrentSettings(), session.initial_settings())
      << session.CurrentSettings().Describe();
  EXPECT_TRUE(session.screen().cursor_visible()) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find("MENU SCREEN")) << session.screen().Dump();

  // What the shell wrote meanwhile is gone once the player is back.
  session.screen().Feed("\x1b[2J\x1b[Hshell was here");
  const size_t sent_before = session.raw().size();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForText("MENU SCREEN"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_FALSE(session.screen().Find("shell was here")) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find(">Open page<")) << session.screen().Dump();
  EXPECT_FALSE(session.screen().cursor_visible());
  EXPECT_EQ(session.CurrentSettings(), raw) << session.CurrentSettings().Describe();
  EXPECT_GT(session.raw().size(), sent_before);

  // And it plays on.
  session.Send(kDown);
  ASSERT_TRUE(session.WaitForText(">Scroll page<"));
  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_TRUE(TerminalRestored(session));
}

}  // namespace
}  // namespace cellshow::e2e
