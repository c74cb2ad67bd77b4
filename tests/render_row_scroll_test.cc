// Telling that rows moved: a table of screens before and after, and the band
// scroll found (or none); and the shown model moved as the terminal moves
// its rows.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "frontends/terminal/row_scroll.h"
#include "frontends/terminal/shown_screen.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

// Row `row` of a screen showing line `line` of a page: text that differs
// from line to line.
void PutLine(TextScreen& text, int row, int line) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const size_t at = static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2);
    text[at] = static_cast<uint8_t>('a' + (line * 7 + column) % 26);
    text[at + 1] = static_cast<uint8_t>(0x17 + line % 5);
  }
}

// A screen of page lines first..first+24; rows outside [top, bottom] show a
// frame that does not move.
TextScreen Page(int top, int bottom, int first_line) {
  TextScreen text{};
  for (int row = 1; row <= kScreenRows; ++row) {
    PutLine(text, row, row < top || row > bottom ? 1000 + row : first_line + row);
  }
  return text;
}

TEST(RowScrollTest, FindsTheBandThatMoved) {
  struct Case {
    const char* what;
    TextScreen before;
    TextScreen after;
    std::optional<BandScroll> want;
  };
  TextScreen blank{};
  TextScreen one_row = Page(1, 25, 0);
  PutLine(one_row, 12, 500);
  TextScreen shuffled = Page(1, 25, 0);
  for (int row = 1; row <= kScreenRows; ++row) PutLine(shuffled, row, 300 + (row * 11) % 25);
  const Case cases[] = {
      {"nothing changed", Page(1, 25, 0), Page(1, 25, 0), std::nullopt},
      {"one row changed in place", Page(1, 25, 0), one_row, std::nullopt},
      {"a new picture", Page(1, 25, 0), shuffled, std::nullopt},
      {"cleared", Page(1, 25, 0), blank, std::nullopt},
      {"whole screen down a row", Page(1, 25, 0), Page(1, 25, 1), BandScroll{1, 25, 1}},
      {"whole screen up a row", Page(1, 25, 1), Page(1, 25, 0), BandScroll{1, 25, -1}},
      {"framed window down a row", Page(3, 24, 0), Page(3, 24, 1), BandScroll{3, 24, 1}},
      {"framed window up two rows", Page(3, 24, 5), Page(3, 24, 3), BandScroll{3, 24, -2}},
      {"a windowful on, less one row", Page(3, 24, 0), Page(3, 24, 21), BandScroll{3, 24, 21}},
      {"a windowful on: nothing stays", Page(3, 24, 0), Page(3, 24, 22), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBandScroll(c.before, c.after), c.want) << c.what;
  }
}

TEST(RowScrollTest, ShownCellsMoveWithTheRows) {
  ShownScreen shown;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      CellAt(shown, column, row).glyph = static_cast<uint8_t>(0x40 + row);
    }
  }
  ShownScreen up = shown;
  ScrollShownCells(up, BandScroll{3, 24, 2});
  ShownScreen down = shown;
  ScrollShownCells(down, BandScroll{3, 24, -2});
  for (int row = 1; row <= kScreenRows; ++row) {
    const uint8_t same = static_cast<uint8_t>(0x40 + row);
    uint8_t want_up = same;
    uint8_t want_down = same;
    if (row >= 3 && row <= 24) {
      want_up = row <= 22 ? static_cast<uint8_t>(0x40 + row + 2) : ShownCell::kUnknownGlyph;
      want_down = row >= 5 ? static_cast<uint8_t>(0x40 + row - 2) : ShownCell::kUnknownGlyph;
    }
    EXPECT_EQ(CellAt(up, 40, row).glyph, want_up) << "up, row " << row;
    EXPECT_EQ(CellAt(down, 40, row).glyph, want_down) << "down, row " << row;
  }
}

}  // namespace
}  // namespace cellshow::terminal
