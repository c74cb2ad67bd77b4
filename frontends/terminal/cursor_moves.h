#pragma once
// The shortest way to move the terminal's cursor. Auto-wrap is off and
// nothing here may scroll, so only CSI moves are used, never CR, LF or BS:
// CUP (row;column H), CHA (column G), CUF and CUB (n C, n D), CUD and CUU
// (n B, n A), VPA (row d), CNL and CPL (n E, n F, to column 1), and any
// vertical move followed by a horizontal one, whichever is shortest.

#include <cstddef>
#include <string>

namespace cellshow::terminal {

// Where the terminal's cursor is, 1-based, as far as the renderer knows: a
// row of 0 means nothing is known; a column of 0 with a known row means
// only the row is (after a glyph in the last column, the cursor stands in
// that column or past it, as the terminal's width has it).
struct CursorPlace {
  int column = 0;
  int row = 0;
  bool Known() const { return column > 0 && row > 0; }
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// The bytes of the shortest move from `from` to (column, row); empty when
// the cursor is known to be there already.
size_t CursorMoveBytes(const CursorPlace& from, int column, int row);
void AppendCursorMove(std::string& out, const CursorPlace& from, int column, int row);

}  // namespace cellshow::terminal
