/*
 * Prices the possible cursor moves in bytes and writes the cheapest one as escape sequences.
 * BestPlan starts from the absolute row-and-column move and lets a vertical step plus a horizontal
 * step replace it only when strictly shorter. Both public functions take their answer from
 * BestPlan, so the byte counts used for pricing must stay in step with what the appending code
 * writes.
 */
#include "frontends/terminal/cursor_moves.h"


#include "frontends/terminal/control_sequences.h"

namespace cellshow::terminal {
namespace {

size_t Digits(int value) {
  size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// CSI n F with n left out when it is 1: ESC [ F.
size_t CountedBytes(int count) { return 3 + (count == 1 ? 0 : Digits(count)); }

void AppendCounted(std::string& out, int count, char final_byte) {
  out += "\x1b[";
  if (count != 1) out += std::to_string(count);
  out += final_byte;
}

// A move to column 1 leaves the column out, and the row too when it is 1: row 12, column 1 costs 5
// bytes. Otherwise the semicolon and both numbers count, so row 1, column 5 costs 6.
size_t CupBytes(int column, int row) {
  if (column == 1) return 3 + (row == 1 ? 0 : Digits(row));
  return 4 + Digits(row) + Digits(column);
}

// The ways to get there; each is one or two sequences.
enum class Vertical { kNone, kDown, kUp, kAbsolute, kNextLine, kPreviousLine };
enum class Horizontal { kNone, kRight, kLeft, kAbsolute };

struct Plan {
  Vertical vertical = Vertical::kNone;
  Horizontal horizontal = Horizontal::kNone;
  bool cup = true;
  size_t bytes = 0;
};

// The horizontal step from `from_column` (0: not known) to `column` on the
// same row; none when already there.
void BestHorizontal(int from_column, int column, Horizontal* how, size_t* bytes) {
  if (from_column == column) {
    *how = Horizontal::kNone;
    *bytes = 0;
    return;
  }
  *how = Horizontal::kAbsolute;
  *bytes = CountedBytes(column);
  // A relative step needs a known starting column. From column 10 to 12, two to the right costs 4
  // bytes against 5 for the absolute form; a tie stays absolute.
  if (from_column > 0) {
    const int distance = column > from_column ? column - from_column : from_column - column;
    if (CountedBytes(distance) < *bytes) {
      *how = column > from_column ? Horizontal::kRight : Horizontal::kLeft;
      *bytes = CountedBytes(distance);
    }
  }
}

Plan BestPlan(const CursorPlace& from, int column, int row) {
  Plan best;
  best.bytes = CupBytes(column, row);
  // Without a known row even a purely horizontal move could end on the wrong line, so only the
  // absolute move is left.
  if (from.row <= 0) return best;
  auto consider = [&](Vertical vertical, size_t vertical_bytes, int column_after) {
    Horizontal horizontal = Horizontal::kNone;
    size_t horizontal_bytes = 0;
    BestHorizontal(column_after, column, &horizontal, &horizontal_bytes);
    const size_t total = vertical_bytes + horizontal_bytes;
    if (total < best.bytes) best = Plan{vertical, horizontal, false, total};
  };
  if (from.row == row) {
    consider(Vertical::kNone, 0, from.column);
    return best;
  }
  const int distance = row > from.row ? row - from.row : from.row - row;
  // Vertical moves keep the column, known or not.
  consider(row > from.row ? Vertical::kDown : Vertical::kUp, CountedBytes(distance), from.column);
  consider(Vertical::kAbsolute, CountedBytes(row), from.column);
  // These land in column 1 whatever the old column was, so an unknown one does no harm. From
  // column 40, row 5 to column 1, row 6 this takes 3 bytes, against 4 for the absolute move.
  consider(row > from.row ? Vertical::kNextLine : Vertical::kPreviousLine, CountedBytes(distance),
           1);
  return best;
}

}  // namespace

size_t CursorMoveBytes(const CursorPlace& from, int column, int row) {
  if (from.column == column && from.row == row) return 0;
  return BestPlan(from, column, row).bytes;
}

void AppendCursorMove(std::string& out, const CursorPlace& from, int column, int row) {
  if (from.column == column && from.row == row) return;
  const Plan plan = BestPlan(from, column, row);
  if (plan.cup) {
    AppendCursorTo(out, column, row);
    return;
  }
  const int distance = row > from.row ? row - from.row : from.row - row;
  // Must follow the column BestPlan assumed after the vertical step, or the horizontal distance
  // below would be wrong.
  int column_after = from.column;
  switch (plan.vertical) {
    case Vertical::kNone: break;
    case Vertical::kDown: AppendCounted(out, distance, 'B'); break;
    case Vertical::kUp: AppendCounted(out, distance, 'A'); break;
    case Vertical::kAbsolute: AppendCounted(out, row, 'd'); break;
    case Vertical::kNextLine:
      AppendCounted(out, distance, 'E');
      column_after = 1;
      break;
    case Vertical::kPreviousLine:
      AppendCounted(out, distance, 'F');
      column_after = 1;
      break;
  }
  // Meaningless when the column is unknown, but then BestHorizontal never picks the relative steps
  // that use it.
  const int horizontal = column > column_after ? column - column_after : column_after - column;
  switch (plan.horizontal) {
    case Horizontal::kNone: break;
    case Horizontal::kRight: AppendCounted(out, horizontal, 'C'); break;
    case Horizontal::kLeft: AppendCounted(out, horizontal, 'D'); break;
    case Horizontal::kAbsolute: AppendCounted(out, column, 'G'); break;
  }
}

}  // namespace cellshow::terminal
