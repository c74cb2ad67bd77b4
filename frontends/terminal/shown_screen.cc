/*
 * Keeps the record of the terminal's cells in step with a scroll, or drops what is no longer
 * certain so that it is drawn again.
 */
#include "frontends/terminal/shown_screen.h"

#include <algorithm>

namespace cellshow::terminal {

void ForgetShownScreen(ShownScreen& shown) {
  shown.cells.fill(ShownCell{});
  shown.pen = Pen{};
  shown.cursor = CursorPlace{};
  shown.last_text_valid = false;
}

void ClearShownScreen(ShownScreen& shown) {
  ForgetShownScreen(shown);
  shown.clear_pending = true;
}

ShownCell& CellAt(ShownScreen& shown, int column, int row) {
  // Both coordinates are 1-based and not checked: column 1 of row 2 is index kScreenColumns.
  return shown.cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// With top 1, bottom 5 and shift 2, rows 3..5 become 1..3, and rows 4..5 become unknown.
void ScrollShownCells(ShownScreen& shown, const BandScroll& scroll) {
  auto row_begin = [&](int row) {
    return shown.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * kScreenColumns);
  };
  const int distance = scroll.shift > 0 ? scroll.shift : -scroll.shift;
  if (scroll.shift > 0) {
    std::copy(row_begin(scroll.top + distance), row_begin(scroll.bottom + 1),
              row_begin(scroll.top));
    std::fill(row_begin(scroll.bottom - distance + 1), row_begin(scroll.bottom + 1), ShownCell{});
  } else {
    // Copied from the end, since the rows overlap and move towards higher indices.
    std::copy_backward(row_begin(scroll.top), row_begin(scroll.bottom - distance + 1),
                       row_begin(scroll.bottom + 1));
    std::fill(row_begin(scroll.top), row_begin(scroll.top + distance), ShownCell{});
  }
}

}  // namespace cellshow::terminal
