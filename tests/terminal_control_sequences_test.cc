// The sequences sent when the player takes the terminal and gives it back.

#include <string>

#include <gtest/gtest.h>

#include "frontends/terminal/control_sequences.h"

namespace cellshow::terminal {
namespace {

TEST(TerminalSequencesTest, CursorMoves) {
  struct Case {
    int column;
    int row;
    std::string want;
  };
  const Case cases[] = {{1, 1, "\x1b[H"},     {1, 7, "\x1b[7H"},     {5, 7, "\x1b[7;5H"},
                        {80, 25, "\x1b[25;80H"}, {12, 1, "\x1b[1;12H"}};
  for (const Case& c : cases) {
    std::string out;
    AppendCursorTo(out, c.column, c.row);
    EXPECT_EQ(out, c.want) << c.column << "," << c.row;
  }
}

TEST(TerminalSequencesTest, TakeOver) {
  EXPECT_EQ(TakeOverSequence(), "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H");
}

TEST(TerminalSequencesTest, GiveBackPutsThePromptBelowThePictureOnTheDefaultColours) {
  struct Case {
    int last_row;
    std::string want;
  };
  const Case cases[] = {
      // Default colours first, so that a line scrolled in at the bottom comes
      // in them too; then the line below the picture and everything under it
      // erased in them.
      {25, "\x1b[0m\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
      {11, "\x1b[0m\x1b[?7h\x1b[11H\n\x1b[J\x1b[?25h"},
      // No picture to keep: all erased, the prompt at the top.
      {0, "\x1b[0m\x1b[?7h\x1b[H\x1b[J\x1b[?25h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GiveBackSequence(c.last_row), c.want) << c.last_row;
  }
}

TEST(TerminalSequencesTest, EverythingSwitchedOnIsSwitchedOffAgain) {
  TerminalCapabilities plain;
  plain.cursor_shape = false;
  TerminalCapabilities all;
  all.colour_mode = ColourMode::kTerminalPalette;
  all.palette = PaletteControl::kOsc4;
  all.synchronized_output = true;
  all.kitty_keyboard = true;
  all.mouse = true;
  all.cursor_colour = true;
  all.reported_cursor_colour = "rgb:3030/2828/2020";
  TerminalCapabilities narrow = plain;
  narrow.utf8 = false;
  TerminalCapabilities mouse = plain;
  mouse.mouse = true;
  TerminalCapabilities console = plain;
  console.colour_mode = ColourMode::kTerminalPalette;
  console.palette = PaletteControl::kLinuxConsole;
  struct Case {
    const char* name;
    TerminalCapabilities caps;
    std::string take_over;
    std::string give_back;
  };
  std::string palette_back;
  for (int entry = 0; entry < 16; ++entry) {
    palette_back += "\x1b]104;" + std::to_string(entry) + "\x1b\\";
  }
  TerminalCapabilities reported = all;
  for (auto& colour : reported.reported_palette) colour = "rgb:ffff/ffff/ffff";
  const Case cases[] = {
      {"nothing", plain, "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H",
       "\x1b[0m\x1b[r\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
      {"everything", all, "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H\x1b[>1u\x1b[?1000h\x1b[?1006h",
       "\x1b[0m\x1b[r\x1b[?2026l\x1b[<u\x1b[?1006l\x1b[?1000l" + palette_back +
           "\x1b[0 q\x1b]12;rgb:3030/2828/2020\x1b\\\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
      {"no UTF-8: ASCII selected again", narrow, "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H",
       "\x1b[0m\x1b[r\x1b(B\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
      {"mouse reporting asked for", mouse,
       "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H\x1b[?1000h\x1b[?1006h",
       "\x1b[0m\x1b[r\x1b[?1006l\x1b[?1000l\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
      {"Linux console", console, "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H",
       "\x1b[0m\x1b[r\x1b]R\x1b[?7h\x1b[25H\n\x1b[J\x1b[?25h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakeOverSequence(c.caps), c.take_over) << c.name;
    EXPECT_EQ(GiveBackSequence(25, c.caps), c.give_back) << c.name;
    // The emergency path undoes the same.
    const std::string emergency = EmergencySequence(c.caps);
    const size_t modes_end = c.give_back.find("\x1b[?7h");
    EXPECT_EQ(emergency.substr(0, modes_end), c.give_back.substr(0, modes_end)) << c.name;
    EXPECT_EQ(emergency.substr(emergency.size() - 8), "\x1b[?25h\r\n") << c.name;
  }
  // The longest way out, every entry set back to a colour the terminal
  // reported, still fits the signal handler's fixed buffer.
  EXPECT_LE(GiveBackSequence(25, reported).size() + 32, kMaxEmergencyBytes);
  EXPECT_NE(GiveBackSequence(25, reported).find("\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"),
            std::string::npos);
}

}  // namespace
}  // namespace cellshow::terminal
