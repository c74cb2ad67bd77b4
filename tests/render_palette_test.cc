// The palette path: which terminal entry carries which text colour, the
// sequences that set entries (only those that changed) and reset them.

#include <string>

#include <gtest/gtest.h>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/terminal_palette.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

TEST(PaletteTest, TextColoursTakeTheEntryOfTheirHue) {
  // PC order: black, blue, green, cyan, red, magenta, brown, light grey, and
  // the bright ones; the terminal's: black, red, green, yellow, blue,
  // magenta, cyan, white.
  const int want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(AnsiColourOfTextColour(colour), want[colour]) << colour;
    EXPECT_EQ(TerminalPaletteColour(colour).index, want[colour]);
  }
  // Brown comes from DAC entry 20, not 6.
  const DacPalette dac = StandardVgaPalette();
  EXPECT_EQ(WantedPaletteEntry(dac, 3), (Rgb{170, 85, 0}));
  EXPECT_EQ(WantedPaletteEntry(dac, 4), (Rgb{0, 0, 170}));
  EXPECT_EQ(WantedPaletteEntry(dac, 9), (Rgb{255, 85, 85}));
}

TEST(PaletteTest, SgrForPaletteEntries) {
  struct Case {
    int entry;
    bool background;
    std::string want;
  };
  const Case cases[] = {{0, false, "30"}, {7, false, "37"},  {8, false, "90"},  {15, false, "97"},
                        {0, true, "40"},  {4, true, "44"},   {8, true, "100"},  {15, true, "107"}};
  for (const Case& c : cases) {
    std::string out;
    AppendSgrColour(out, c.background, ShownColour{Rgb{}, c.entry});
    EXPECT_EQ(out, c.want) << c.entry;
  }
}

TEST(PaletteTest, OnlyChangedEntriesAreSent) {
  DacPalette dac = StandardVgaPalette();
  TerminalPaletteState state;
  std::string first;
  AppendPaletteChanges(first, dac, PaletteControl::kOsc4, state);
  EXPECT_EQ(first.rfind("\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;1;rgb:aa/00/00\x1b\\", 0), 0u);
  EXPECT_NE(first.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
  std::string again;
  AppendPaletteChanges(again, dac, PaletteControl::kOsc4, state);
  EXPECT_EQ(again, "");
  dac[62 * 3 + 2] = 0;  // yellow (text colour 14, DAC 62) loses nothing it had: blue is 15h
  dac[4 * 3] = 0x3F;    // red (text colour 4, entry 1) brightens
  std::string step;
  AppendPaletteChanges(step, dac, PaletteControl::kOsc4, state);
  EXPECT_EQ(step, "\x1b]4;1;rgb:ff/00/00\x1b\\\x1b]4;11;rgb:ff/ff/00\x1b\\");
  // Nothing at all without palette control.
  TerminalPaletteState untouched;
  std::string none;
  AppendPaletteChanges(none, dac, PaletteControl::kNone, untouched);
  EXPECT_EQ(none, "");
  EXPECT_FALSE(untouched.known.any());
}

TEST(PaletteTest, JoinedChangesGoOutAsOneSequence) {
  DacPalette dac = StandardVgaPalette();
  TerminalPaletteState state;
  std::string first;
  AppendPaletteChanges(first, dac, PaletteControl::kOsc4Joined, state);
  EXPECT_TRUE(first.starts_with("\x1b]4;0;rgb:00/00/00;1;rgb:aa/00/00;2;rgb:00/aa/00;")) << first;
  // Seven pairs a sequence at most: 15 parameters, what every terminal reads.
  EXPECT_NE(first.find(";6;rgb:00/aa/aa\x1b\\\x1b]4;7;rgb:aa/aa/aa;"), std::string::npos) << first;
  EXPECT_NE(first.find(";13;rgb:ff/55/ff\x1b\\\x1b]4;14;rgb:55/ff/ff;15;rgb:ff/ff/ff\x1b\\"),
            std::string::npos) << first;
  EXPECT_TRUE(first.ends_with(";15;rgb:ff/ff/ff\x1b\\")) << first;
  size_t sequences = 0;
  for (size_t at = first.find("\x1b]"); at != std::string::npos; at = first.find("\x1b]", at + 1)) {
    ++sequences;
  }
  EXPECT_EQ(sequences, 3u);
  std::string again;
  AppendPaletteChanges(again, dac, PaletteControl::kOsc4Joined, state);
  EXPECT_EQ(again, "");
  dac[62 * 3 + 2] = 0;
  dac[4 * 3] = 0x3F;
  std::string step;
  AppendPaletteChanges(step, dac, PaletteControl::kOsc4Joined, state);
  EXPECT_EQ(step, "\x1b]4;1;rgb:ff/00/00;11;rgb:ff/ff/00\x1b\\");
  // One entry: a sequence of one pair.
  dac[4 * 3] = 0x20;
  std::string one;
  AppendPaletteChanges(one, dac, PaletteControl::kOsc4Joined, state);
  EXPECT_EQ(one, "\x1b]4;1;rgb:82/00/00\x1b\\");
  // Every entry changed: the joined form is shorter than 16 sequences by
  // the introducer and terminator of 13 of them, less their separators.
  TerminalPaletteState fresh_joined;
  TerminalPaletteState fresh_separate;
  std::string joined;
  std::string separate;
  AppendPaletteChanges(joined, dac, PaletteControl::kOsc4Joined, fresh_joined);
  AppendPaletteChanges(separate, dac, PaletteControl::kOsc4, fresh_separate);
  EXPECT_EQ(separate.size() - joined.size(), 13u * (4u + 2u - 1u));
  EXPECT_EQ(fresh_joined.entries, fresh_separate.entries);
}

TEST(PaletteTest, LinuxConsoleSequences) {
  const DacPalette dac = StandardVgaPalette();
  TerminalPaletteState state;
  std::string out;
  AppendPaletteChanges(out, dac, PaletteControl::kLinuxConsole, state);
  EXPECT_EQ(out.substr(0, 20), "\x1b]P0000000\x1b]P1aa0000");
  EXPECT_NE(out.find("\x1b]Pfffffff"), std::string::npos);
  EXPECT_EQ(out.size(), 16u * 10u);
}

TEST(PaletteTest, ReportedColoursAreSentBackOnlyInTheirOwnForm) {
  struct Case {
    const char* reply;
    const char* want;  // nullptr: not sent back
  };
  const Case cases[] = {
      {"rgb:cdcd/0000/0000", "rgb:cdcd/0000/0000"},
      {"rgb:a/B/c", "rgb:a/B/c"},
      {"rgb:aa/00/00", "rgb:aa/00/00"},
      {"rgb:fffff/0/0", nullptr},
      {"rgb:aa/00", nullptr},
      {"rgb:aa/00/00/00", nullptr},
      {"rgb:aa//00", nullptr},
      {"rgb:aa/00/0g", nullptr},
      {"rgb:aa/00/00\x1b[2J", nullptr},
      {"#cd0000", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = ReportedColour(c.reply);
    EXPECT_EQ(got.has_value(), c.want != nullptr) << c.reply;
    if (got && c.want) {
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(PaletteTest, RestoreSetsEachEntryBackOrResetsIt) {
  ReportedPalette reported;
  EXPECT_TRUE(PaletteRestoreSequence(PaletteControl::kOsc4, reported)
                  .starts_with("\x1b]104;0\x1b\\\x1b]104;1\x1b\\\x1b]104;2"));
  reported[1] = "rgb:cdcd/0000/0000";
  reported[15] = "rgb:ffff/ffff/ffff";
  const std::string some = PaletteRestoreSequence(PaletteControl::kOsc4, reported);
  EXPECT_TRUE(some.starts_with("\x1b]104;0\x1b\\\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]104;2\x1b"));
  EXPECT_TRUE(some.ends_with("\x1b]104;14\x1b\\\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"));
  // One sequence per entry, each ended: a terminal that reads one entry per
  // sequence takes them all.
  size_t sequences = 0;
  for (size_t at = some.find("\x1b]"); at != std::string::npos; at = some.find("\x1b]", at + 1)) {
    ++sequences;
  }
  EXPECT_EQ(sequences, 16u);
  // Joined changes or not, the restore is the same.
  EXPECT_EQ(PaletteRestoreSequence(PaletteControl::kOsc4Joined, reported), some);
  EXPECT_EQ(PaletteRestoreSequence(PaletteControl::kLinuxConsole, reported), "\x1b]R");
  EXPECT_EQ(PaletteRestoreSequence(PaletteControl::kNone, reported), "");
}

}  // namespace
}  // namespace cellshow::terminal
