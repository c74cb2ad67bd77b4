#pragma once
// Where a menu's highlight went, read off the text screen alone. No front
// end knows a menu, so the highlight is found in the picture: when a change
// touches exactly two rows and one of them now wears an attribute the rest
// of the screen uses far less in those columns than the other's (the other
// labels wear it), the rare one is where the highlight went (a menu's
// selection bar moving from one label to the next). Anything else names no
// row: a guess from the picture, never a claim about the menu.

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

// Whether the cells of `row` in columns [first, end) show only blanks.
bool BlankCells(const TextScreen& screen, int row, int first, int end);

}  // namespace cellshow
