/*
 * Keeps a grid of code page 437 bytes with a 1-based cursor, and compares it with what a terminal
 * shows. Pictures are copied straight into the grid, while texts pass a check for "|" codes and
 * then go byte by byte through Put, which applies the control bytes, the wrap and the scroll. The
 * comparison turns each stored byte into its glyph and gathers the differing rows into one
 * message; the waiting form repeats that comparison until it succeeds or times out.
 */
#include "tests/e2e/pc_screen_model.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace cellshow::e2e {
namespace {

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Takes capitals only, so callers upper-case first.
bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Whether "|" c1 c2 (upper-cased) is a colour or position code.
bool IsCode(uint8_t c1, uint8_t c2) {
  switch (c1) {
    case '0':
      return c2 >= '0' && c2 <= '9';
    case '1':
      return c2 >= '0' && c2 <= '5';
    case 'B':
      return IsHexDigit(c2);
    case 'C':
    case 'N':
      return c2 == 'L';
    case 'R':
      return c2 == 'B' || c2 == 'C' || c2 == 'F';
    case 'X':
      return c2 == 'Y';
    default:
      return false;
  }
}

// Zero, space and no-break space look alike on a screen, so they count as the same.
bool Blank(char32_t c) { return c == 0 || c == U' ' || c == 0xA0; }

// Whether a terminal cell shows the glyph of `byte`.
bool ShowsByte(char32_t shown, uint8_t byte) {
  const char32_t want = Cp437Glyph(byte);
  if (want == 0 || want == U' ') return Blank(shown);
  const char32_t also = Cp437Alternate(byte);
  return shown == want || (also != 0 && shown == also);
}

std::string ExpectedRow(const PcScreenModel& model, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const char32_t glyph = Cp437Glyph(model.At(column, row));
    text += glyph == 0 ? std::string(" ") : Utf8(glyph);
  }
  return text;
}

}  // namespace

void PcScreenModel::Clear() {
  chars_.fill(0x20);
  column_ = 1;
  row_ = 1;
}

// Cells hold two bytes each and only the first is kept: row 1, column 2 of the picture is read
// from (80 + 2) * 2 = 164. Rows past the bottom are dropped, a short picture leaves the rest of
// the grid as it was, and the cursor does not move. `first_row` must be at least 1.
void PcScreenModel::Picture(const Cells& cells, int first_row, int rows) {
  for (int r = 0; r < rows && first_row + r <= kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const size_t from = static_cast<size_t>((r * kScreenColumns + c) * 2);
      if (from >= cells.size()) return;
      chars_[static_cast<size_t>((first_row + r - 1) * kScreenColumns + c)] = cells[from];
    }
  }
}

void PcScreenModel::MoveCursor(int column, int row) {
  // Put indexes the grid without a check, so the cursor must never leave it.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  column_ = column;
  row_ = row;
}

void PcScreenModel::Put(uint8_t byte) {
  switch (byte) {
    case 7:
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10:
      ++row_;
      break;
    case 13:
      column_ = 1;
      return;
    default:
      chars_[static_cast<size_t>((row_ - 1) * kScreenColumns + column_ - 1)] = byte;
      // The wrap happens at once: a byte put in column 80 already leaves the cursor in column 1 of
      // the next row.
      if (++column_ > kScreenColumns) {
        column_ = 1;
        ++row_;
      }
  }
  // One byte moves the cursor down by one row at most, so scrolling a single row is enough.
  if (row_ > kScreenRows) {
    std::copy(chars_.begin() + kScreenColumns, chars_.end(), chars_.begin());
    std::fill(chars_.end() - kScreenColumns, chars_.end(), uint8_t{0x20});
    row_ = kScreenRows;
  }
}

void PcScreenModel::Write(std::string_view text) {
  for (size_t p = 0; p < text.size(); ++p) {
    const auto byte = static_cast<uint8_t>(text[p]);
    if (byte != '|') {
      Put(byte);
      continue;
    }
    // Text before the cut-off code has already been put on the grid when this throws.
    if (p + 2 >= text.size())
      throw std::invalid_argument("the model runs no code cut off by the end");
    const uint8_t c1 = UpperCase(static_cast<uint8_t>(text[p + 1]));
    const uint8_t c2 = UpperCase(static_cast<uint8_t>(text[p + 2]));
    if (IsCode(c1, c2)) throw std::invalid_argument("the model runs no colour or position code");
    // Not a code: written as it stands, its letters upper-cased.
    Put('|');
    Put(c1);
    Put(c2);
    // Both bytes are used up even if one is itself a "|": "||07" puts "||0", then a plain "7".
    p += 2;
  }
}

uint8_t PcScreenModel::At(int column, int row) const {
  return chars_[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
}

::testing::AssertionResult ShowsPcScreen(const VtermScreen& screen, const PcScreenModel& model) {
  std::string differences;
  for (int row = 1; row <= kScreenRows; ++row) {
    bool same = true;
    for (int column = 1; column <= kScreenColumns && same; ++column) {
      same = ShowsByte(screen.CellAt(row - 1, column - 1).code_point, model.At(column, row));
    }
    if (!same) {
      differences += "row " + std::to_string(row) + " wanted |" + ExpectedRow(model, row) + "|\n" +
                     std::string(std::to_string(row).size(), ' ') + "        got |" +
                     VisibleRow(screen, row - 1) + "|\n";
    }
  }
  // Beside the picture area the scan starts at column 80, below it at column 0.
  for (int row = 0; row < screen.rows(); ++row) {
    for (int col = row < kScreenRows ? kScreenColumns : 0; col < screen.cols(); ++col) {
      if (!screen.CellAt(row, col).IsBlank()) {
        differences += "something outside the PC's screen at row " + std::to_string(row) + " col " +
                       std::to_string(col) + " (0-based)\n";
        // Ends the outer loop too, so only the first stray cell is reported.
        row = screen.rows();
        break;
      }
    }
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

::testing::AssertionResult WaitForPcScreen(PtySession& session, const PcScreenModel& model,
                                           std::string_view what) {
  const ::testing::AssertionResult waited = session.WaitUntil(
      [&](const VtermScreen& s) { return static_cast<bool>(ShowsPcScreen(s, model)); }, what);
  if (waited) return waited;
  return ::testing::AssertionFailure()
         << "timed out waiting for " << what << "\n"
         << ShowsPcScreen(session.screen(), model).message() << session.screen().Dump();
}

}  // namespace cellshow::e2e
