// Every byte of a picture reaches the terminal as its code page 437 glyph and
// never as a control: the screen holds exactly the picture, the cursor stays
// where the player put it, and no terminal property moves.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

// Byte strings that a terminal would obey if they reached it as they stand:
// clear screen, set the title, switch to the alternate screen, query the
// cursor (the reply would come back as keys), a C1 CSI, shift out to the line
// drawing set, a device control string, a bell and backspaces, a line feed,
// palette and default colour changes, cursor shapes, the other string
// introducers, C1 OSC and DCS, reverse video, a clipboard write.
// clang-format off
const std::vector<std::string> kHostile = {
    "\x1b[2J\x1b[H", "\x1b]2;title\x07", "\x1b[?1049h\x1b[?25l", "\x1b[6n\x1b[c",
    "\x9b" "31m\x9b" "2J", "\x0e" "abc\x0f", "\x1bP1$r\x1b\\", "\x07\x08\x08\x08\x7f",
    "\x0d\x0a\x0b\x0c\x09", "\x1b" "c\x1b[3J",
    "\x1b]4;1;rgb:ff/00/00\x1b\\\x1b]10;#ff0000\x07\x1b]104\x07",
    "\x1b[5 q\x1b[2 q\x1b[?12h", "\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\",
    "\x9d" "0;x\x9c\x90q\x9c\x9f", "\x1b[?5h\x1b[?1000h\x1b[?2004h", "\x1b]52;c;eA==\x07"};
// clang-format on

constexpr int kHostileFirstRow = 8;

Cells EveryByte() {
  Cells cells = BlankCells(kScreenRows, 0x07);
  // Bytes 00h-FFh in order from the top left: 3.2 rows.
  for (int b = 0; b < 256; ++b) {
    cells[static_cast<size_t>(b) * 2] = static_cast<uint8_t>(b);
  }
  for (size_t i = 0; i < kHostile.size(); ++i) {
    PutText(cells, 5, kHostileFirstRow + static_cast<int>(i), kHostile[i], 0x07);
  }
  PutText(cells, 1, kScreenRows, "end of picture", 0x07);
  PutText(cells, 67, kScreenRows, "\xdb\xdb last cell", 0x07);
  return cells;
}

std::string ExpectedRow(const Cells& cells, int row) {
  std::string text;
  for (int col = 0; col < kScreenColumns; ++col) {
    const char32_t glyph = Cp437Glyph(cells[static_cast<size_t>((row * kScreenColumns + col) * 2)]);
    text += glyph == 0 || glyph == U' ' ? std::string(" ") : Utf8(glyph);
  }
  return text;
}

TEST(GlyphsTest, EveryByteShowsItsGlyphAndNothingActsAsAControl) {
  const Cells picture = EveryByte();
  ShowDir show(IntroOnlyShow(picture, /*cursor_visible=*/1, /*bright_back=*/0));
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText("last cell"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  const VtermScreen& screen = session.screen();

  for (int b = 0; b < 256; ++b) {
    const Cell cell = screen.CellAt(b / kScreenColumns, b % kScreenColumns);
    const char32_t want = Cp437Glyph(static_cast<uint8_t>(b));
    const char32_t also = Cp437Alternate(static_cast<uint8_t>(b));
    if (want == 0 || want == U' ') {
      EXPECT_TRUE(cell.IsBlank()) << "byte " << b << " shows U+" << std::hex
                                  << static_cast<uint32_t>(cell.code_point);
    } else {
      EXPECT_TRUE(cell.code_point == want || (also != 0 && cell.code_point == also))
          << "byte " << b << " shows U+" << std::hex << static_cast<uint32_t>(cell.code_point)
          << ", wanted U+" << static_cast<uint32_t>(want);
    }
  }
  // The named glyphs, spelled out.
  EXPECT_EQ(screen.CellAt(0, 0x01).code_point, U'\u263A');        // ☺
  EXPECT_EQ(screen.CellAt(1, 0x7F - 80).code_point, U'\u2302');   // ⌂
  EXPECT_EQ(screen.CellAt(2, 0xDB - 160).code_point, U'\u2588');  // █
  EXPECT_EQ(screen.CellAt(0, 0x1B).code_point, U'\u2190');        // ←, the Esc byte

  // From the last bytes of the table on (F0h-FFh have one glyph each): the
  // same picture, cell for cell.
  for (int row = 3; row < kScreenRows; ++row) {
    EXPECT_EQ(VisibleRow(screen, row), ExpectedRow(picture, row)) << "row " << row;
  }
  EXPECT_FALSE(screen.alt_screen());
  EXPECT_TRUE(NoForeignControls(session));
  // The player's cursor stands at the top left after the screen was cleared for
  // the page; no picture byte moved the terminal's.
  EXPECT_EQ(screen.Cursor(), (CursorPos{0, 0})) << screen.Dump();
  EXPECT_TRUE(screen.cursor_visible());

  session.Send(kEnter);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  // The last picture and the way out too.
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

}  // namespace
}  // namespace cellshow::e2e
