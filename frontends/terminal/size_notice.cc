/*
 * Builds the notice drawn in place of the picture when the window is too small. SizeNoticeFrame
 * takes the sentence from SizeNoticeText, breaks it with Wrap and places each line by cursor
 * moves, with no line feeds. Nothing is kept between calls, so a new size needs a new frame.
 */
#include "frontends/terminal/size_notice.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frontends/terminal/control_sequences.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

// Words into lines of at most `width` characters; a word longer than a
// line is cut.
std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  const auto limit = static_cast<size_t>(width);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(at, end - at));
    // Steps over the space; after the last word this lands past the end and stops the loop.
    at = end + 1;
    if (word.size() > limit) word.resize(limit);
    // The 1 is the joining space: at width 10, "at least" plus "80" needs 8 + 1 + 2 = 11, so "80"
    // starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool FitsPcScreen(int columns, int rows) {
  return columns >= kScreenColumns && rows >= kScreenRows;
}

namespace {

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the window lacks: "1 row", "3 columns and 2 rows".
std::string Missing(int columns, int rows) {
  // Clamped so that a spare dimension isn't reported: 100 x 20 gives 0 and 5, hence "5 rows".
  const int columns_short = std::max(0, kScreenColumns - columns);
  const int rows_short = std::max(0, kScreenRows - rows);
  std::string text;
  if (columns_short > 0) text = Count(columns_short, "column", "columns");
  if (columns_short > 0 && rows_short > 0) text += " and ";
  if (rows_short > 0) text += Count(rows_short, "row", "rows");
  return text;
}

}  // namespace

std::string SizeNoticeText(int columns, int rows) {
  return "This presentation needs a window of at least " + std::to_string(kScreenColumns) +
         " x " + std::to_string(kScreenRows) + "; this one is " + std::to_string(columns) +
         " x " + std::to_string(rows) + ", " + Missing(columns, rows) +
         " short. Make the window larger (or its font smaller) and the picture appears.";
}

std::string SizeNoticeFrame(int columns, int rows) {
  std::string out;
  out += kResetAttributes;
  out += kHideCursor;
  out += kClearScreen;
  // Wrap casts the width to size_t, where a negative one would become a huge limit.
  if (columns < 1 || rows < 1) return out;
  std::vector<std::string> lines = Wrap(SizeNoticeText(columns, rows), columns);
  // Surplus lines are lost from the end, so the size needed, which comes first, survives longest.
  if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  // Cursor positions start at 1: 3 lines in 24 rows start at row (24 - 3) / 2 + 1 = 11.
  const int first_row = (rows - static_cast<int>(lines.size())) / 2 + 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int column = (columns - static_cast<int>(lines[i].size())) / 2 + 1;
    AppendCursorTo(out, column, first_row + static_cast<int>(i));
    out += lines[i];
  }
  return out;
}

}  // namespace cellshow::terminal
