// The harness itself, against the shell: if these fail, the player tests
// below cannot be trusted.

#include "tests/e2e/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace cellshow::e2e {
namespace {

// The script goes to sh -c as one argument, so the shell does all the quoting. Backslash escapes
// inside a script are turned into control bytes by the shell's printf.
PtyOptions Shell(const std::string& script) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.env = TerminalEnvironment(false);
  return options;
}

// The raw string keeps the backslashes for printf. It writes A in two 24-bit colours, B after a
// reset, C in palette colour 19 with blink, and the octal bytes 342 230 272, which are the UTF-8
// form of U+263A.
TEST(PtySessionTest, ReadsGlyphsColoursAndAttributes) {
  PtySession session(Shell(
      R"(printf '\033[38;2;255;85;85;48;2;0;0;170mA\033[0mB\033[38;5;19;5mC\033[0m\342\230\272')"));
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  const VtermScreen& s = session.screen();

  const Cell a = s.CellAt(0, 0);
  EXPECT_EQ(a.code_point, U'A');
  // 255;85;85 is FF5555 in hex, and 0;0;170 below is 0000AA.
  EXPECT_EQ(a.fg.rgb, RgbFromHex(0xFF5555)) << ToString(a.fg.rgb);
  EXPECT_EQ(a.bg.rgb, RgbFromHex(0x0000AA)) << ToString(a.bg.rgb);
  EXPECT_FALSE(a.fg.is_default);
  // A colour given as 24-bit has no palette number, which shows as -1.
  EXPECT_EQ(a.fg.index, -1);

  const Cell b = s.CellAt(0, 1);
  EXPECT_TRUE(b.fg.is_default);
  EXPECT_TRUE(b.bg.is_default);
  EXPECT_FALSE(b.blink);

  const Cell c = s.CellAt(0, 2);
  // In 38;5;19;5 the first 5 selects the palette form, 19 is the entry, and the last 5 is a
  // separate attribute, blink.
  EXPECT_EQ(c.fg.index, 19);
  EXPECT_TRUE(c.blink);

  EXPECT_EQ(s.CellAt(0, 3).code_point, U'\u263A');
  EXPECT_EQ(s.RowText(0, 4), "ABC\u263A");
  CursorPos at;
  ASSERT_TRUE(s.Find("C\u263A", &at));
  // Rows and columns count from 0, and the position is that of the match's first character: C
  // stands in column 2.
  EXPECT_EQ(at, (CursorPos{0, 2}));
  EXPECT_EQ(session.raw().substr(0, 2), "\033[");
}

// Only one of status and signal is compared: status when exited is true, signal when it is false.
// The other stays 0 in the table.
struct ExitCase {
  const char* script;
  bool exited;
  int status;
  int signal;
};
// Names the case in test listings.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.script; }

class PtyExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PtyExitTest, ReportsHowTheProgramEnded) {
  PtySession session(Shell(GetParam().script));
  const ExitResult result = session.WaitExit();
  // A program stopped by the deadline has ended false, so this comes before any look at the status
  // or signal.
  ASSERT_TRUE(result.ended) << result.Describe();
  EXPECT_EQ(result.exited, GetParam().exited) << result.Describe();
  if (GetParam().exited) {
    EXPECT_EQ(result.status, GetParam().status);
  } else {
    EXPECT_EQ(result.signal, GetParam().signal);
  }
}

// In the kill cases $$ is the shell's own pid, so the shell itself dies of the signal. 255 is the
// largest status eight bits can carry.
INSTANTIATE_TEST_SUITE_P(Statuses, PtyExitTest,
                         ::testing::Values(ExitCase{"exit 0", true, 0, 0},
                                           ExitCase{"exit 7", true, 7, 0},
                                           ExitCase{"exit 255", true, 255, 0},
                                           ExitCase{"kill -TERM $$", false, 0, SIGTERM},
                                           ExitCase{"kill -HUP $$", false, 0, SIGHUP}));

TEST(PtySessionTest, KillsAProgramThatOutlivesTheDeadline) {
  // exec puts sleep in the shell's place, so the pid below is that of the sleeping program and no
  // child is left behind it.
  PtySession session(Shell("exec sleep 30"));
  const pid_t pid = session.pid();
  const ExitResult result = session.WaitExit(milliseconds(200));
  EXPECT_FALSE(result.ended);
  // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
  // has waited for would still be found, so ESRCH also shows that it was reaped.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// The script prints ready only after raw mode and the trap are in place. The short sleeps in its
// loop matter because a shell runs a trap once the current command has finished.
TEST(PtySessionTest, DeliversKeysAndSignals) {
  PtySession session(
      Shell("stty raw -echo; trap 'echo got-term; exit 3' TERM; echo ready; "
            "head -c 3 | od -An -tx1; while :; do sleep 0.05; done"));
  // Keys typed before the line is raw would be cooked and echoed.
  ASSERT_TRUE(session.WaitForText("ready"));
  // These are the bytes 61, 03 and 1b. In raw mode Ctrl-C arrives as a plain byte instead of
  // raising SIGINT.
  session.Send("a\003\033");
  ASSERT_TRUE(session.WaitForText("61 03 1b"));
  session.Signal(SIGTERM);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited) << result.Describe();
  // Status 3 comes from the trap, so it shows that the handler ran and the shell did not simply
  // die of SIGTERM.
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(session.screen().Find("got-term")) << session.screen().Dump();
}

TEST(PtySessionTest, AnswersTerminalQueries) {
  // A cursor position report is 6 bytes at the top left: ESC [ 1 ; 1 R.
  PtySession session(Shell(R"(stty raw -echo; printf '\033[6n'; head -c 6 | od -An -tx1)"));
  // The test sends nothing itself, so the six bytes that head waits for can only be the session's
  // answer. Raw mode is needed because the answer has no newline, and a cooked line would hold it
  // back.
  ASSERT_TRUE(session.WaitForText("1b 5b 31 3b 31 52"));
  EXPECT_TRUE(session.WaitExit().exited);
}

TEST(PtySessionTest, SeesLineSettingsLeftChanged) {
  {
    // Line settings belong to the terminal and not to the process, so what stty changed can still
    // be read after it has exited.
    PtySession session(Shell("stty raw -echo"));
    ASSERT_TRUE(session.WaitExit().exited);
    EXPECT_NE(session.CurrentSettings(), session.initial_settings())
        << session.CurrentSettings().Describe();
    EXPECT_EQ(session.CurrentSettings().lflag & (ICANON | ECHO), 0u);
  }
  {
    // stty -g prints the settings in a form stty takes back as an argument, which is how the
    // script restores them.
    PtySession session(Shell("saved=$(stty -g); stty raw -echo; stty \"$saved\""));
    ASSERT_TRUE(session.WaitExit().exited);
    EXPECT_EQ(session.CurrentSettings(), session.initial_settings())
        << session.CurrentSettings().Describe() << " vs " << session.initial_settings().Describe();
  }
}

// The output becomes printf's format inside single quotes, so it must hold neither a single quote
// nor a stray percent sign.
struct ModeCase {
  const char* output;
  bool cursor_visible;
  bool alt_screen;
  int mouse;
  const char* up_arrow;
};
// Names the case in test listings.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << "printf '" << c.output << "'"; }

class PtyModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PtyModeTest, TracksTerminalModes) {
  PtySession session(Shell(std::string("printf '") + GetParam().output + "'"));
  ASSERT_TRUE(session.WaitExit().exited);
  VtermScreen& s = session.screen();
  EXPECT_EQ(s.cursor_visible(), GetParam().cursor_visible);
  EXPECT_EQ(s.alt_screen(), GetParam().alt_screen);
  EXPECT_EQ(s.mouse_mode(), GetParam().mouse);
  // The key's bytes depend on the mode the program left behind: ESC [ A normally, ESC O A after
  // ?1h. They are collected from the same replies that would carry answers to queries, and none of
  // the cases asks one.
  s.PressUpArrow();
  EXPECT_EQ(s.TakeReplies(), GetParam().up_arrow);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PtyModeTest,
    ::testing::Values(ModeCase{"plain", true, false, 0, "\033[A"},
                      ModeCase{"\\033[?25l", false, false, 0, "\033[A"},
                      ModeCase{"\\033[?25l\\033[?25h", true, false, 0, "\033[A"},
                      ModeCase{"\\033[?1049h", true, true, 0, "\033[A"},
                      ModeCase{"\\033[?1049h\\033[?1049l", true, false, 0, "\033[A"},
                      ModeCase{"\\033[?1000h", true, false, 1, "\033[A"},
                      ModeCase{"\\033[?1h", true, false, 0, "\033OA"}));

TEST(PtySessionTest, ATimedOutWaitShowsTheScreen) {
  // The sleep keeps the program running, so the second wait ends by its time limit and not because
  // the program exited.
  PtySession session(Shell("printf 'hello there'; sleep 30"));
  ASSERT_TRUE(session.WaitForText("hello there"));
  const ::testing::AssertionResult missing = session.WaitForText("never", milliseconds(100));
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("hello there"), std::string::npos);
  EXPECT_NE(std::string(missing.message()).find("\"never\""), std::string::npos);
}

TEST(PtySessionTest, CountsBellsTitlesAndScrolledLines) {
  PtySession session(Shell(
      R"(printf '\007\033]2;title\007'; i=0; while [ $i -lt 35 ]; do echo $i; i=$((i+1)); done)"));
  ASSERT_TRUE(session.WaitExit().exited);
  const VtermScreen& s = session.screen();
  // The title also ends in a bell byte, but there it is the terminator of the sequence and must
  // not be counted.
  EXPECT_EQ(s.bell_count(), 1);
  EXPECT_EQ(s.title_changes(), 1);
  // 35 lines and the cursor's own on 30 rows: 6 lines went off the top.
  EXPECT_EQ(s.scrolled_off_lines(), 6);
  EXPECT_EQ(s.resize_count(), 0);
}

}  // namespace
}  // namespace cellshow::e2e
