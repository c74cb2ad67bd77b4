// The judges of what reached the terminal, tried on byte strings: the
// player's own sequences pass, and each kind of foreign control is caught,
// both by the byte scan and by the emulator's counters.

#include "tests/e2e/raw_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/e2e/vterm_screen.h"

namespace cellshow::e2e {
namespace {

// One byte string and what ForeignOutput should make of it. The test's name is made from name, so
// that has to be unique in the table and hold only letters, digits and underscores.
struct RawCase {
  const char* name;
  // A hex escape swallows all the hex digits after it, so a literal where one follows has to be
  // cut in two, as in "\x1b" "c" for the reset.
  std::string bytes;
  // Looked for as a substring, so a case can ask for as little as "CSI" or as much as "at 21: ESC
  // sequence". There the accepted palette entry takes bytes 0 to 19 and the x byte 20, which puts
  // the foreign ESC at 21.
  const char* says;  // part of the finding; empty: nothing foreign
  ConsoleKind console = ConsoleKind::kXterm;
};
// Names the case in test listings.
void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

// The queries of the 16 palette entries, one each.
std::string PaletteQueries() {
  std::string out;
  for (int entry = 0; entry < 16; ++entry) out += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
  return out;
}

// Then two entries in one query, the background's and the cursor's colour,
// and the questions of pictures: the kitty protocol's, the cell's size and
// the text area's.
const std::string kMoreQueries =
    "\x1b]4;14;?;15;?\x1b\\\x1b]11;?\x1b\\\x1b]12;?\x1b\\"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t";
// Written out apart from the splitter's own constants, so a change to the probe has to be made in
// both places or the Probe case fails. These strings are built at start-up in the order they stand
// and have to stay above kRaw, which copies them.
const std::string kProbe =
    "\x1b[?2026$p" + PaletteQueries() + kMoreQueries + "\x1b[>0q\x1b[?u\x1b[>c\x1b[c";
// The colour question sits between the keyboard query and the device attributes, the one place
// where it is accepted; TrueColourQuestionLater shows it refused after the probe.
const std::string kProbeAskingTrueColour =
    "\x1b[?2026$p" + PaletteQueries() + kMoreQueries +
    "\x1b[>0q\x1b[?u\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>c\x1b[c";

// clang-format off
const RawCase kRaw[] = {
    {"TakeOver", "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H", ""},
    {"TakeOverWithKeyboardFlag", "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H\x1b[>1u", ""},
    {"Probe", kProbe + "\x1b[0m\x1b[2J", ""},
    {"ProbeAskingTrueColour", kProbeAskingTrueColour + "\x1b[0m", ""},
    {"ProbeAfterText", "x" + kProbe, "CSI"},
    {"ProbeTwice", kProbe + kProbe, "CSI"},
    {"TrueColourQuestionLater", kProbe + "\x1bP$qm\x1b\\", "ESC sequence"},
    {"TrueColourCell", "\x1b[3;80H\x1b[0;5;38;2;170;0;0;48;2;0;0;170m\xe2\x98\xba", ""},
    {"PaletteCell", "\x1b[25H\x1b[25;38;5;130;48;5;16m\xe2\x96\x88x \xc3\xa9", ""},
    {"TerminalColourCells", "\x1b[0;31;44mA\x1b[5;97;107mB\x1b[25;30;40mC\x1b[90;100mD", ""},
    {"ShortestMoves",
     "\x1b[E\x1b[24Fx\x1b[3Ax\x1b[B\x1b[79C\x1b[D\x1b[80G\x1b[25d\x1b[G\x1b[d", ""},
    {"DownOffTheScreen", "\x1b[25B", "CSI"},
    {"RightOffTheScreen", "\x1b[80C", "CSI"},
    {"ColumnOffTheScreen", "\x1b[81G", "CSI"},
    {"RowOffTheScreen", "\x1b[26d", "CSI"},
    {"NextLinesOffTheScreen", "\x1b[25E", "CSI"},
    {"ScrollUp", "\x1b[1;25r\x1b[H\x1b[3M\x1b[r", ""},
    {"ScrollDown", "\x1b[5;9r\x1b[5H\x1b[4L\x1b[r\x1b[5;9r\x1b[5H\x1b[L\x1b[r", ""},
    {"RegionBelowThePcScreen", "\x1b[1;26r", "CSI"},
    {"RegionUpsideDown", "\x1b[9;5r", "CSI"},
    {"RegionOfOneNumber", "\x1b[5r", "CSI"},
    {"DeleteLinesWithoutRegion", "\x1b[3M", "CSI"},
    {"InsertLinesAfterTheReset", "\x1b[1;25r\x1b[r\x1b[L", "CSI"},
    {"DeleteTheWholeRegion", "\x1b[5;9r\x1b[5M", "CSI"},
    {"Synchronized", "\x1b[?2026h\x1b[2;3Hx\x1b[?2026l", ""},
    {"PaletteEntries",
     "\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;15;rgb:ff/ff/ff\x1b\\\x1b]4;6;rgb:aa/55/00\x1b\\", ""},
    {"PaletteEntry16", "\x1b]4;16;rgb:ff/00/00\x1b\\", "ESC sequence"},
    {"PaletteEntryEndedByBell", "\x1b]4;1;rgb:ff/00/00\x07", "ESC sequence"},
    {"PaletteEntryNotHex", "\x1b]4;1;rgb:fg/00/00\x1b\\", "ESC sequence"},
    {"PaletteEntryTooLong", "\x1b]4;1;rgb:ff/00/00000\x1b\\", "ESC sequence"},
    {"PaletteEntrySetBackAsReported", "\x1b]4;1;rgb:cdcd/0/00a\x1b\\", ""},
    {"PaletteEntryOfTwoFields", "\x1b]4;1;rgb:cdcd/0000\x1b\\", "ESC sequence"},
    {"PaletteQueryLater", "x\x1b]4;1;?\x1b\\", "ESC sequence"},
    {"PaletteResetOfOneEntry", "\x1b]104;1\x1b\\\x1b]104;15\x1b\\", ""},
    {"PaletteResetOfEntry16", "\x1b]104;16\x1b\\", "ESC sequence"},
    {"CursorShapes", "\x1b[3 q\x1b[4 q\x1b[0 q", ""},
    {"KeyboardFlagPopped", "\x1b[<u", ""},
    {"OtherKeyboardFlags", "\x1b[>3u", "CSI"},
    {"KeyboardQueryLater", "x\x1b[?u", "CSI"},
    {"DeviceAttributesLater", "x\x1b[c", "CSI"},
    {"GiveBack", "\x1b[0m\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h", ""},
    {"GiveBackUndoingModes",
     "\x1b[0m\x1b[r\x1b[?2026l\x1b[<u\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]104;2\x1b\\"
     "\x1b[0 q\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h", ""},
    {"GiveBackOfAClearedScreen", "\x1b[0m\x1b[?7h\x1b[H\x1b[J\x1b[?25h", ""},
    {"EraseBelowAnywhereElse", "\x1b[5H\x1b[Jx", "CSI"},
    {"LineFeedAnywhereElse", "\x1b[5H\nx", "C0 control"},
    {"EmergencyGiveBack", "\x1b[0m\x1b[?7h\x1b[?25h\r\n", ""},
    {"EmergencyUndoingModes",
     "\x1b[0m\x1b[r\x1b[?2026l\x1b[<u\x1b]104\x1b\\\x1b[0 q\x1b[?7h\x1b[?25h\r\n", ""},
    {"LinuxPalette", "\x1b]P1aa0000\x1b]Pf55ffff\x1b[0;31mx\x1b]R", "", ConsoleKind::kLinux},
    {"LinuxPaletteOnXterm", "\x1b]P1aa0000", "ESC sequence"},
    {"LinuxPaletteCutShort", "\x1b]P1aa00", "ESC sequence", ConsoleKind::kLinux},
    {"OscPaletteOnLinux", "\x1b]4;1;rgb:ff/00/00\x1b\\", "ESC sequence", ConsoleKind::kLinux},
    {"ProbeOnLinux", kProbe, "CSI", ConsoleKind::kLinux},
    {"CursorShapeOnLinux", "\x1b[3 q", "CSI", ConsoleKind::kLinux},
    {"BelowThePcScreen", "\x1b[26;1H", "CSI"},
    {"RightOfThePcScreen", "\x1b[1;81H", "CSI"},
    {"Bold", "\x1b[1m", "CSI"},
    {"DefaultForeground", "\x1b[39m", "CSI"},
    {"ColourOutOfRange", "\x1b[38;2;256;0;0m", "CSI"},
    {"ColourCutShort", "\x1b[48;5m", "CSI"},
    {"EraseLine", "\x1b[2K", "CSI"},
    {"CursorShape", "\x1b[5 q", "CSI"},
    {"AlternateScreen", "\x1b[?1049h", "CSI"},
    {"Query", "\x1b[6n", "CSI"},
    {"Unfinished", "x\x1b[12", "unfinished CSI"},
    {"Title", "\x1b]2;title\x07", "ESC sequence"},
    {"PaletteEntry", "\x1b]4;1;rgb:ff/00/00\x1b\\x\x1b]10;#ff0000\x1b\\", "at 21: ESC sequence"},
    {"DeviceControl", "\x1bP1$r\x1b\\", "ESC sequence"},
    {"ApplicationString", "\x1b_x\x1b\\", "ESC sequence"},
    {"Reset", "\x1b" "c", "ESC sequence"},
    {"C1AsUtf8", "\xc2\x9b" "2J", "C1 control"},
    {"C1Byte", "\x9b" "2J", "not UTF-8"},
    {"Bell", "a\x07", "C0 control"},
    {"LineFeed", "a\nb", "C0 control"},
    {"LineBreakBeforeMore", "\r\nabc", "C0 control"},
    {"ShiftOut", "\x0e", "C0 control"},
    {"NotCodePage437", "\xe2\x82\xac", "outside code page 437"},
};
// clang-format on

class ForeignOutputTest : public ::testing::TestWithParam<RawCase> {};

// Runs once for each row of kRaw. A row with an empty says has to pass to its last byte; the
// others need one fitting finding, and further ones do not matter.
TEST_P(ForeignOutputTest, TellsThePlayersOwnFromForeign) {
  const RawCase& c = GetParam();
  const std::string found = ForeignOutput(c.bytes, c.console);
  // says is a plain pointer, so it is made a string to test its contents and not its address.
  if (std::string(c.says).empty()) {
    EXPECT_EQ(found, "");
  } else {
    EXPECT_NE(found.find(c.says), std::string::npos) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ForeignOutputTest, ::testing::ValuesIn(kRaw),
                         [](const auto& test) { return std::string(test.param.name); });

struct EmulatorCase {
  const char* name;
  std::string bytes;
  // Takes a member function, a free function or a lambda alike; a pointer such as
  // &VtermScreen::bell_count is called on the screen passed in.
  std::function<int(const VtermScreen&)> counter;
};
// Names the case in test listings.
void PrintTo(const EmulatorCase& c, std::ostream* out) { *out << c.name; }

// Turns the text of unrecognised sequences into a number, so that it fits the table beside the
// real counters: 0 for none, 1 for one or more.
int Unrecognised(const VtermScreen& s) { return s.unrecognised().empty() ? 0 : 1; }

// Not all of these are foreign to the byte scan: the palette entry passes there but still has to
// raise palette_changes here, because the counters record what happened and not whose it was.
// Several strings end in BEL, which the emulator has to accept as a terminator although the
// splitter does not.
const EmulatorCase kEmulator[] = {
    {"PaletteEntry", "\x1b]4;1;rgb:ff/00/00\x1b\\", &VtermScreen::palette_changes},
    {"DefaultForeground", "\x1b]10;#ff0000\x07", &VtermScreen::palette_changes},
    {"PaletteReset", "\x1b]104\x07", &VtermScreen::palette_changes},
    {"Clipboard", "\x1b]52;c;eA==\x07", Unrecognised},
    {"DeviceControl", "\x1bPq#0\x1b\\", Unrecognised},
    {"ApplicationString", "\x1b_x\x1b\\", Unrecognised},
    {"PrivacyMessage", "\x1b^x\x1b\\", Unrecognised},
    {"UnknownCsi", "\x1b[99z", Unrecognised},
    {"Title", "\x1b]0;t\x07", &VtermScreen::title_changes},
    {"CursorShape", "\x1b[5 q",
     [](const VtermScreen& s) { return s.property_sets(VTERM_PROP_CURSORSHAPE); }},
    {"ReverseVideo", "\x1b[?5h",
     [](const VtermScreen& s) { return s.property_sets(VTERM_PROP_REVERSE); }},
    {"Query", "\x1b[6n", [](const VtermScreen& s) { return static_cast<int>(s.reply_bytes()); }},
    {"Bell", "\x07", &VtermScreen::bell_count},
};

class EmulatorCountersTest : public ::testing::TestWithParam<EmulatorCase> {};

TEST_P(EmulatorCountersTest, CountWhatContentMustNeverCause) {
  // 25 rows by 80 columns, the screen the splitter's limits are meant for. Each case gets a new
  // one, so no count carries over.
  VtermScreen screen(25, 80);
  // The painter's own sequences count for nothing.
  screen.Feed("\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H\x1b[0;38;2;1;2;3;48;5;17mx\x1b[?25h");
  // Has to be 0 before the case's bytes arrive; otherwise the last check could pass on what the
  // painter's sequences caused.
  EXPECT_EQ(GetParam().counter(screen), 0);
  EXPECT_EQ(screen.unrecognised(), "");
  screen.Feed(GetParam().bytes);
  // More than 0 rather than exactly 1, because the counters differ in unit: for Query it is the
  // bytes of the answer, several for one question.
  EXPECT_GT(GetParam().counter(screen), 0) << screen.unrecognised();
}

// PaletteEntry, DeviceControl and CursorShape are names in both tables; the different suites keep
// their tests apart.
INSTANTIATE_TEST_SUITE_P(Sequences, EmulatorCountersTest, ::testing::ValuesIn(kEmulator),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cellshow::e2e
