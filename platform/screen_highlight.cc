#include "platform/screen_highlight.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace cellshow {
namespace {

uint8_t CharOf(const TextScreen& screen, int row, int column) {
  return screen[static_cast<size_t>(row * kRowBytes + column * 2)];
}

uint8_t AttrOf(const TextScreen& screen, int row, int column) {
  return screen[static_cast<size_t>(row * kRowBytes + column * 2 + 1)];
}

struct RowChange {
  int row = kNoRow;
  int first_column = kScreenColumns;
  int end_column = 0;
};

// The rows whose cells differ, each with the columns the difference spans.
std::vector<RowChange> ChangedRows(const TextScreen& before, const TextScreen& after) {
  std::vector<RowChange> changes;
  for (int row = 0; row < kScreenRows; ++row) {
    RowChange change{row};
    for (int column = 0; column < kScreenColumns; ++column) {
      if (CharOf(before, row, column) != CharOf(after, row, column) ||
          AttrOf(before, row, column) != AttrOf(after, row, column)) {
        if (change.first_column == kScreenColumns) change.first_column = column;
        change.end_column = column + 1;
      }
    }
    if (change.end_column > 0) changes.push_back(change);
  }
  return changes;
}

// How many cells of the rows other than `skip_a` and `skip_b`, in columns
// [first, end), wear `attr`.
int CellsWearing(const TextScreen& screen, uint8_t attr, int first, int end, int skip_a,
                 int skip_b) {
  int count = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    if (row == skip_a || row == skip_b) continue;
    for (int column = first; column < end; ++column) count += AttrOf(screen, row, column) == attr;
  }
  return count;
}

}  // namespace

Highlight FindHighlight(const TextScreen& before, const TextScreen& after) {
  const std::vector<RowChange> changes = ChangedRows(before, after);
  if (changes.size() != 2) return {};
  const RowChange& a = changes[0];
  const RowChange& b = changes[1];
  const uint8_t attr_a = AttrOf(after, a.row, a.first_column);
  const uint8_t attr_b = AttrOf(after, b.row, b.first_column);
  if (attr_a == attr_b) return {};
  const int first = std::min(a.first_column, b.first_column);
  const int end = std::max(a.end_column, b.end_column);
  const int wearing_a = CellsWearing(after, attr_a, first, end, a.row, b.row);
  const int wearing_b = CellsWearing(after, attr_b, first, end, a.row, b.row);
  // The rare attribute must be far rarer than the other in those columns (a
  // frame's border may share the bar's colour), and the other one common
  // there: a bar, not two rows that merely changed colour.
  if (wearing_a * 2 < wearing_b) return {a.row, a.first_column, a.end_column};
  if (wearing_b * 2 < wearing_a) return {b.row, b.first_column, b.end_column};
  return {};
}

bool BlankCells(const TextScreen& screen, int row, int first, int end) {
  if (row < 0 || row >= kScreenRows) return true;
  for (int column = std::max(first, 0); column < std::min(end, kScreenColumns); ++column) {
    if (Cp437ToUnicode(CharOf(screen, row, column), Cp437Blanks::kSpaces) != U' ') return false;
  }
  return true;
}

}  // namespace cellshow
