// Plain UTF-8 text: every character mapped to its code page 437 byte, all in
// the one attribute the manifest gives. Lines longer than 80 columns wrap;
// tabs stop every 8 columns.

#include <string_view>

#include "authoring/cp437.h"
#include "authoring/picture.h"
#include "authoring/tool_error.h"

namespace cellshow {
namespace {

constexpr int kTabStop = 8;

// Rounds up to whole rows, with an empty line still taking one: 80 columns give 1 row, 81 give 2.
int64_t RowsOfColumns(int64_t columns) {
  return columns == 0 ? 1 : (columns + kScreenColumns - 1) / kScreenColumns;
}

// The rows a line takes once wrapped, counted before anything is allocated.
int64_t RowsOfLine(std::string_view line) {
  int64_t columns = 0;
  while (!line.empty()) {
    const DecodedChar c = DecodeUtf8(line);
    // Length 0 marks invalid UTF-8. Counting it as one byte keeps this loop moving; the second
    // pass in DecodeTextPicture reports the error with its position.
    const size_t used = c.length == 0 ? 1 : c.length;
    columns = c.code_point == '\t' ? (columns / kTabStop + 1) * kTabStop : columns + 1;
    line.remove_prefix(used);
  }
  return RowsOfColumns(columns);
}

// Visits lines numbered from 1. A final newline ends the last line without starting another, so
// "a\n" is one line and "a\n\n" two; empty text has none.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  int number = 1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(number++, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// Works in two passes over the same lines: the first counts rows so that the limit is checked
// before the cells are allocated, the second fills them in.
DecodedPicture DecodeTextPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  int64_t rows = 0;
  ForEachLine(text, [&](int, std::string_view line) { rows += RowsOfLine(line); });
  if (rows > kMaxPictureRows) {
    throw ToolError("has more than " + std::to_string(kMaxPictureRows) + " rows");
  }

  DecodedPicture picture;
  // A cell is two bytes, character then attribute. Filling everything with blanks first lets the
  // second pass write characters only and leave short rows alone.
  picture.cells.resize(static_cast<size_t>(rows) * kRowBytes);
  for (size_t i = 0; i < picture.cells.size(); i += 2) {
    picture.cells[i] = kBlankChar;
    picture.cells[i + 1] = options.text_attribute;
  }
  size_t row_start = 0;
  ForEachLine(text, [&](int number, std::string_view line) {
    int column = 0;  // may run past 80: the cell goes to a following row
    int character = 1;
    auto place = [&](uint8_t byte) {
      // Column 85, for example, lands in the line's second row at column 5, byte 10 of that row.
      const size_t at = row_start + static_cast<size_t>(column / kScreenColumns) * kRowBytes +
                        static_cast<size_t>(column % kScreenColumns) * 2;
      picture.cells[at] = byte;
      ++column;
    };
    while (!line.empty()) {
      const DecodedChar c = DecodeUtf8(line);
      const std::string where =
          "line " + std::to_string(number) + ", character " + std::to_string(character);
      if (c.length == 0) throw ToolError(where + ": the bytes are not valid UTF-8");
      if (c.code_point == '\t') {
        // From column 3 a tab places five blanks, up to column 8; at a stop it places a full
        // eight.
        const int next = (column / kTabStop + 1) * kTabStop;
        while (column < next) place(kBlankChar);
      } else {
        const auto byte = UnicodeToCp437(c.code_point);
        if (!byte) {
          throw ToolError(where + ": " + CodePointName(c.code_point) +
                          " has no code page 437 character");
        }
        place(*byte);
      }
      line.remove_prefix(c.length);
      ++character;
    }
    // Must advance by the same count RowsOfLine gave, or later lines would be written outside the
    // allocated cells.
    row_start += static_cast<size_t>(RowsOfColumns(column)) * kRowBytes;
  });
  return picture;
}

}  // namespace cellshow
