/*
 * Moves a cursor over an AnsiCanvas for characters, line ends, tabs and jumps. Between calls the
 * column stays within the width, while the row may lie beyond what has been drawn. TakePicture
 * moves the cells out, so it belongs after all drawing.
 */
#include "authoring/pictures/stream_canvas.h"

#include <algorithm>
#include <utility>

#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr int kTabStop = 8;
// Farther than any picture reaches, and far from overflowing.
constexpr int64_t kFarthestRow = int64_t{1} << 40;

}  // namespace

void StreamCanvas::Draw(uint8_t character, uint8_t attribute) {
  canvas_.Put(row_, column_, character, attribute);
  if (++column_ < canvas_.width()) return;
  column_ = 0;
  ++row_;
}

void StreamCanvas::LineFeed() {
  column_ = 0;
  ++row_;
}

void StreamCanvas::Tab() {
  // Always moves on: column 7 goes to 8, and column 8 to 16. At width 80, column 72 gives 80 and
  // so becomes a line feed.
  const int next = (column_ / kTabStop + 1) * kTabStop;
  if (next < canvas_.width()) {
    column_ = next;
  } else {
    LineFeed();
  }
}

void StreamCanvas::Backspace() { column_ = std::max(0, column_ - 1); }

void StreamCanvas::MoveTo(int64_t row, int64_t column) {
  row_ = std::clamp<int64_t>(row, 0, kFarthestRow);
  // At width 80, column 200 becomes 79 and -3 becomes 0. The width must be at least 1, as
  // std::clamp needs ordered bounds.
  column_ = static_cast<int>(std::clamp<int64_t>(column, 0, canvas_.width() - 1));
}

void StreamCanvas::Clear() {
  canvas_.Clear();
  row_ = 0;
  column_ = 0;
}

void StreamCanvas::EraseToLineEnd(uint8_t attribute) {
  canvas_.Reach(row_);
  canvas_.Erase(row_, column_, canvas_.width() - 1, attribute);
}

DecodedPicture StreamCanvas::TakePicture() {
  DecodedPicture picture;
  if (canvas_.cut()) WarnIfCut(canvas_.width(), picture);
  picture.cells = std::move(canvas_.cells());
  return picture;
}

}  // namespace cellshow
