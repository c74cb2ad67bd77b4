#pragma once
// Where a menu's highlight went, read off the text screen alone. No front
// end knows a menu, so the highlight is found in the picture: when a change
// touches exactly two rows and one of them now wears an attribute the rest
// of the screen uses far less in those columns than the other's (the other
// labels wear it), the rare one is where the highlight went (a menu's
// selection bar moving from one label to the next). A menu just drawn has
// shown no such change yet, so its bar is looked for in the still picture
// too, more warily (FindStillHighlight). Anything else names no row: a guess
// from the picture, never a claim about the menu.

#include "platform/pc_state.h"

namespace cellshow {

inline constexpr int kNoRow = -1;

// Where a highlight went: its row and the columns [first, end) that
// changed there (a label's cells, without the picture around it); 0-based.
struct Highlight {
  int row = kNoRow;
  int first_column = 0;
  int end_column = 0;

  bool operator==(const Highlight&) const = default;
};

// Where the highlight moved to from `before` to `after`; row kNoRow for none.
Highlight FindHighlight(const TextScreen& before, const TextScreen& after);

// Where a menu's highlight stands on `screen` alone, seen still; row kNoRow
// for none. A bar is one row's run of cells in an attribute of its own that
// holds a label's letters, where the other rows' letters in those columns
// (the other labels) mostly wear one attribute, of another background, and
// begin in the bar's first letter's column, no word crossing its edges; its
// attribute far rarer in those columns than theirs (a frame or a status line
// may share it), and the bar no whole row's width. One such run names its
// row; none, or two (two rare rows, a picture, a page of text with a title),
// names none.
Highlight FindStillHighlight(const TextScreen& screen);

// Whether the cells of `row` in columns [first, end) show only blanks.
bool BlankCells(const TextScreen& screen, int row, int first, int end);

}  // namespace cellshow
