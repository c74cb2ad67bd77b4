// The checks the player tests lean on, tried against shell stand-ins that
// leave the terminal in one bad state each: a check that cannot fail would
// let a broken player pass.

#include "tests/e2e/player_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace cellshow::e2e {
namespace {

struct LeftBehind {
  const char* name;
  const char* script;
  bool restored;
  // Looked for with find(), which finds an empty string at position 0, so an empty entry accepts
  // whatever the message says.
  const char* says;  // part of the failure message
};
// Names the case in test listings.
void PrintTo(const LeftBehind& c, std::ostream* out) { *out << c.name; }

// ModesSetAndReset switches several modes on and then undoes each one, with `stty -g` saving the
// line settings for the last command, so the check has to judge the state at the end and not the
// use of a mode on the way. Colours, Background and Blink print no text: what they leave is only
// the pen, which shows once a character is written after the exit.
const LeftBehind kLeftBehind[] = {
    {"Nothing", "printf 'hello'", true, ""},
    {"ModesSetAndReset",
     R"(s=$(stty -g); stty raw -echo; printf '\033[?25l\033[?1049h\033[?1h\033[31;44;5mx'; )"
     R"(printf '\033[?1l\033[?1049l\033[?25h\033[0m'; stty "$s")",
     true, ""},
    {"HiddenCursor", R"(printf '\033[?25l')", false, "cursor was left hidden"},
    {"AlternateScreen", R"(printf '\033[?1049h')", false, "alternate screen"},
    {"Mouse", R"(printf '\033[?1000h')", false, "mouse"},
    {"ApplicationCursorKeys", R"(printf '\033[?1h')", false, "application mode"},
    {"Colours", R"(printf '\033[38;2;1;2;3m')", false, "default colours"},
    {"Background", R"(printf '\033[48;5;19m')", false, "default colours"},
    {"Blink", R"(printf '\033[5m')", false, "blinking"},
    {"RawLine", "stty raw -echo", false, "line settings"},
    {"NoAutoWrap", R"(printf '\033[?7l')", false, "auto-wrap"},
};

class TerminalRestoredTest : public ::testing::TestWithParam<LeftBehind> {};

// The program must have ended before TerminalRestored is called, because that check judges what
// was left behind and itself writes to the screen. Comparing the message as well as the verdict
// makes sure that a broken state fails for its own reason and not for some other one.
TEST_P(TerminalRestoredTest, TellsARestoredTerminalFromABrokenOne) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", GetParam().script};
  options.env = TerminalEnvironment(true);
  PtySession session(options);
  ASSERT_TRUE(session.WaitExit().exited);
  const ::testing::AssertionResult restored = TerminalRestored(session);
  EXPECT_EQ(static_cast<bool>(restored), GetParam().restored) << restored.message();
  EXPECT_NE(std::string(restored.message()).find(GetParam().says), std::string::npos)
      << restored.message();
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(States, TerminalRestoredTest, ::testing::ValuesIn(kLeftBehind),
                         [](const auto& test) { return std::string(test.param.name); });

struct ForeignCase {
  const char* name;
  // Pasted between single quotes in a shell command, so it cannot hold a single quote, and a
  // percent sign would start a conversion. The raw strings keep the backslashes for the shell's
  // printf to turn into control bytes.
  const char* printf_format;
  const char* says;  // part of the failure message; empty: no failure
};
// Names the case in test listings.
void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

// Several rows differ from FrontEndsOwn only in context. Deleting three lines at the top passes
// there inside the region 1;25, but counts as 3 lines scrolled off without a region; the query
// `\033[c` passes among the start-up queries, but not after a printed x. LineFeedsAtTheBottom
// starts on row 30, the bottom row, so each of its two line feeds scrolls one line off.
const ForeignCase kForeign[] = {
    {"PaintersOwn", R"(\033[0m\033[?25l\033[2J\033[H\033[0;38;2;1;2;3;48;5;17mhi\033[?25h)", ""},
    {"FrontEndsOwn",
     R"(\033[?2026$p\033]4;0;?\033\\\033]4;1;?\033\\\033]4;2;?\033\\\033]4;3;?\033\\)"
     R"(\033]4;4;?\033\\\033]4;5;?\033\\\033]4;6;?\033\\\033]4;7;?\033\\\033]4;8;?\033\\)"
     R"(\033]4;9;?\033\\\033]4;10;?\033\\\033]4;11;?\033\\\033]4;12;?\033\\)"
     R"(\033]4;13;?\033\\\033]4;14;?\033\\\033]4;15;?\033\\\033]4;14;?;15;?\033\\)"
     R"(\033]11;?\033\\\033]12;?\033\\\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\)"
     R"(\033[16t\033[14t\033[>0q\033[?u\033[>c\033[c\033[0m\033[2J\033[H\033[>1u)"
     R"(\033]4;1;rgb:aa/00/00\033\\\033]4;2;rgb:00/aa/00;10;rgb:55/ff/55\033\\)"
     R"(\033]12;rgb:ff/ff/55\033\\\033[1;25r\033[H\033[3M\033[r\033[5;9r\033[5H\033[2L\033[r)"
     R"(\033[?2026h\033[E\033[3Cx\033[31;44my\033[?2026l\033[3 q)"
     R"(\033[0m\033[r\033[<u\033]4;1;rgb:cdcd/0000/0000\033\\\033]104;2\033\\)"
     R"(\033[0 q\033[?7h\033[25H\033[?25h)",
     ""},
    {"Palette", R"(\033]4;16;rgb:ff/00/00\033\\)", "palette changes 1"},
    {"QueryAfterTheStart", R"(x\033[c)", "answered to queries"},
    {"DeleteLinesWithoutRegion", R"(\033[H\033[3M)", "lines scrolled off 3"},
    {"LineFeedsAtTheBottom", R"(\033[30H\n\n)", "lines scrolled off 2"},
    {"CursorShape", R"(\033[5 q)", "cursor shape sets 1"},
    {"ReverseVideo", R"(\033[?5h)", "reverse video sets 1"},
    {"Query", R"(\033[6n)", "answered to queries"},
    {"Bell", R"(\007)", "bells 1"},
    {"Clipboard", R"(\033]52;c;eA==\007)", "did not know: OSC 52"},
    {"BracketedPaste", R"(\033[?2004h)", "in the raw output: at 0: CSI"},
    {"LineDrawingSet", R"(\033(0q)", "in the raw output: at 0: ESC sequence"},
};

class NoForeignControlsTest : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(NoForeignControlsTest, FindsEveryKindOfForeignControl) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", std::string("printf '") + GetParam().printf_format + "'"};
  options.env = TerminalEnvironment(true);
  PtySession session(options);
  ASSERT_TRUE(session.WaitExit().exited);
  const ::testing::AssertionResult clean = NoForeignControls(session);
  // The expected verdict comes from the text itself: a row with something to find must fail, a row
  // with nothing must pass.
  const std::string says = GetParam().says;
  EXPECT_EQ(static_cast<bool>(clean), says.empty()) << clean.message();
  EXPECT_NE(std::string(clean.message()).find(says), std::string::npos) << clean.message();
}

INSTANTIATE_TEST_SUITE_P(Outputs, NoForeignControlsTest, ::testing::ValuesIn(kForeign),
                         [](const auto& test) { return std::string(test.param.name); });

// `sgr` holds the parameters alone, without the escape prefix and the final m; `want` is 0xRRGGBB,
// and `matches` is the verdict expected of ColourIs.
struct ColourCase {
  const char* sgr;
  uint32_t want;
  bool truecolor;
  bool matches;
};
// Names the case in test listings.
void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.sgr << (c.truecolor ? " in 24-bit mode" : " in 256-colour mode");
}

// Nearness is squared RGB distance. From AA5500 (170, 85, 0), index 130 (175, 95, 0) is 25 + 100 =
// 125 away and index 136 (175, 135, 0) is 25 + 2500 = 2525. From AAAAAA, grey 168 is 3 * 4 = 12
// away and cube 175 is 3 * 25 = 75.
const ColourCase kColours[] = {
    {"38;2;170;85;0", 0xAA5500, true, true},
    {"38;2;170;84;0", 0xAA5500, true, false},
    {"38;5;130", 0xAA5500, true, false},   // an index where 24-bit was due
    {"38;5;130", 0xAA5500, false, true},   // AF5F00, the nearest to AA5500
    {"38;5;136", 0xAA5500, false, false},  // AF8700 is further away
    {"38;5;248", 0xAAAAAA, false, true},   // grey 168 beats cube 175
    {"38;5;145", 0xAAAAAA, false, false},
    {"38;5;15", 0xFFFFFF, false, false},  // a system colour varies by terminal
    {"38;2;255;255;255", 0xFFFFFF, false, false},
    {"39", 0x000000, true, false},  // the terminal's default
};

class ColourIsTest : public ::testing::TestWithParam<ColourCase> {};

// Feeds the sequence straight to the emulator with no process behind it, then judges the
// foreground of the one cell the X landed in.
TEST_P(ColourIsTest, JudgesACellsColour) {
  VtermScreen screen(2, 10);
  screen.Feed(std::string("\033[") + GetParam().sgr + "mX");
  EXPECT_EQ(static_cast<bool>(ColourIs(screen.CellAt(0, 0).fg, RgbFromHex(GetParam().want),
                                       GetParam().truecolor)),
            GetParam().matches)
      << GetParam().sgr;
}

// No name generator here: the sequences hold semicolons, which test names may not, so the cases
// are numbered and PrintTo tells them apart.
INSTANTIATE_TEST_SUITE_P(Cases, ColourIsTest, ::testing::ValuesIn(kColours));

TEST(ErasedInTerminalColoursTest, WantsEveryCellBlankInTheDefaultBackground) {
  VtermScreen screen(30, 100);
  // The pen is reset before the erase because an erase may fill with the current background
  // colour.
  screen.Feed("shell text\033[0m\033[H\033[J");
  EXPECT_TRUE(ErasedInTerminalColours(screen));
  // The x goes into the last cell of the 30 x 100 screen, so a check that stopped short of the
  // corner would be caught.
  screen.Feed("\033[30;100Hx");
  EXPECT_FALSE(ErasedInTerminalColours(screen));
  // Clears the x first, so that the one thing left to object to is a space that looks empty but
  // carries an explicit black background.
  screen.Feed("\033[H\033[J\033[12;40H\033[48;2;0;0;0m \033[0m");
  EXPECT_FALSE(ErasedInTerminalColours(screen)) << "the PC's black is not the terminal's background";
}

// A pseudo-terminal read ends anywhere, also inside a character: the screen
// the checks read must not turn such a character into U+FFFD.
TEST(VtermScreenTest, TakesACharacterSplitBetweenReads) {
  const std::string text = "A\u2591B\u2592\u00b7";  // A░B▒·
  // The text is 10 bytes in UTF-8: 1 + 3 + 1 + 3 + 2. Splits after bytes 2, 3, 6, 7 and 9 fall
  // inside a character, the others between two. Each split gets a new screen, so no half character
  // carries over from the round before.
  for (size_t split = 1; split < text.size(); ++split) {
    VtermScreen screen(2, 10);
    screen.Feed(text.substr(0, split));
    screen.Feed(text.substr(split));
    EXPECT_EQ(screen.RowText(0, 5), "A\u2591B\u2592\u00b7") << "split after byte " << split;
  }
}

}  // namespace
}  // namespace cellshow::e2e
