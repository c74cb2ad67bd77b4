#include "platform/screen_highlight.h"

#include <algorithm>
#include <array>
#include <optional>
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

// A letter or a digit (code page 437's accented letters too): what a
// label's words are made of, where lines, blocks and shades draw a picture.
bool IsWordCell(const TextScreen& screen, int row, int column) {
  if (column < 0 || column >= kScreenColumns) return false;
  const uint8_t c = CharOf(screen, row, column);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xA5);
}

// The first column of [first, end) on `row` holding a letter or a digit;
// `end` for none.
int FirstWordColumn(const TextScreen& screen, int row, int first, int end) {
  int column = first;
  while (column < end && !IsWordCell(screen, row, column)) ++column;
  return column;
}

// Whether a word runs on from column `edge` - 1 into `edge`.
bool WordCrosses(const TextScreen& screen, int row, int edge) {
  return IsWordCell(screen, row, edge - 1) && IsWordCell(screen, row, edge);
}

// A run of cells in one attribute on one row: the columns [first, end).
struct Run {
  int row = 0;
  int first = 0;
  int end = 0;
  uint8_t attr = 0;
};

// The attribute most of the letters and digits of the rows other than
// `skip` wear in columns [first, end), when more than half of them wear it.
std::optional<uint8_t> LabelAttribute(const TextScreen& screen, int skip, int first, int end) {
  std::array<int, 256> letters{};
  int total = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    if (row == skip) continue;
    for (int column = first; column < end; ++column) {
      if (!IsWordCell(screen, row, column)) continue;
      ++letters[AttrOf(screen, row, column)];
      ++total;
    }
  }
  const auto most = std::max_element(letters.begin(), letters.end());
  if (*most * 2 <= total) return std::nullopt;
  return static_cast<uint8_t>(most - letters.begin());
}

// Whether a letter or digit of `row` in columns [first, end) wears `attr`,
// and whether all of them do.
bool HasWordIn(const TextScreen& screen, int row, int first, int end, uint8_t attr) {
  for (int column = first; column < end; ++column) {
    if (IsWordCell(screen, row, column) && AttrOf(screen, row, column) == attr) return true;
  }
  return false;
}

bool AllWordsIn(const TextScreen& screen, int row, int first, int end, uint8_t attr) {
  for (int column = first; column < end; ++column) {
    if (IsWordCell(screen, row, column) && AttrOf(screen, row, column) != attr) return false;
  }
  return true;
}

// Whether the rows' words in the run's columns are a menu's other labels:
// a row shaped like a label (its first letter in column `start`, no word
// crossing the columns' edges) wears `label`, and every row whose letters
// wear `label` is so shaped. Running text crosses the edges or begins
// elsewhere; a label-shaped row in a colour of its own could be the bar as
// well. Rows of other words (a title, a help line) are no labels.
bool OtherLabelsLineUp(const TextScreen& screen, const Run& run, uint8_t label, int start) {
  for (int row = 0; row < kScreenRows; ++row) {
    if (row == run.row) continue;
    const int first_word = FirstWordColumn(screen, row, run.first, run.end);
    if (first_word == run.end) continue;
    const bool shaped = first_word == start && !WordCrosses(screen, row, run.first) &&
                        !WordCrosses(screen, row, run.end);
    if (shaped && !AllWordsIn(screen, row, run.first, run.end, label)) return false;
    if (!shaped && HasWordIn(screen, row, run.first, run.end, label)) return false;
  }
  return true;
}

// The attribute's background (bits 4 to 6: bit 7 may be blinking).
constexpr uint8_t kBackgroundBits = 0x70;

bool IsBar(const TextScreen& screen, const Run& run) {
  if (run.end - run.first >= kScreenColumns) return false;  // a title or status line
  const int start = FirstWordColumn(screen, run.row, run.first, run.end);
  if (start == run.end) return false;
  // A bar holds its label alone; words beside it are a line of text, or a
  // status line, with a part picked out.
  if (FirstWordColumn(screen, run.row, 0, run.first) != run.first ||
      FirstWordColumn(screen, run.row, run.end, kScreenColumns) != kScreenColumns) {
    return false;
  }
  const std::optional<uint8_t> label = LabelAttribute(screen, run.row, run.first, run.end);
  if (!label || ((*label ^ run.attr) & kBackgroundBits) == 0) return false;
  // As for a moving highlight: far rarer in those columns than the labels'.
  const int wearing_bar = CellsWearing(screen, run.attr, run.first, run.end, run.row, run.row);
  const int wearing_label = CellsWearing(screen, *label, run.first, run.end, run.row, run.row);
  if (wearing_bar * 2 >= wearing_label) return false;
  return OtherLabelsLineUp(screen, run, *label, start);
}

}  // namespace

Highlight FindStillHighlight(const TextScreen& screen) {
  std::optional<Run> found;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int first = 0; first < kScreenColumns;) {
      Run run{row, first, first + 1, AttrOf(screen, row, first)};
      while (run.end < kScreenColumns && AttrOf(screen, row, run.end) == run.attr) ++run.end;
      first = run.end;
      if (!IsBar(screen, run)) continue;
      if (found) return {};  // two bars: no telling which
      found = run;
    }
  }
  if (!found) return {};
  return {found->row, found->first, found->end};
}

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
