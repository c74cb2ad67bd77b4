/*
 * Turns a BIOS cursor shape into the cell lines it covers, ruling out hidden cursors first, then
 * keeping shapes that stand as given, and only then stretching blocks and moving underlines.
 */
#include "pixels/cursor_shape.h"

#include <algorithm>

#include "pixels/text_cells.h"

namespace cellshow::pixels {
namespace {

constexpr int kAdapterCellLines = 8;  // the colour adapter's cell
constexpr int kLastLine = kCellHeight - 1;
constexpr int kUnderlineLastLine = kLastLine - 1;

}  // namespace

std::optional<CursorLines> CursorLinesOfShape(uint16_t shape) {
  if ((shape & 0x2000) != 0) return std::nullopt;
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  if (start > end) return std::nullopt;
  if (end <= 3 || start >= kAdapterCellLines || end >= kAdapterCellLines) {
    if (start > kLastLine) return std::nullopt;
    return CursorLines{start, std::min(end, kLastLine)};
  }
  if (end - start > 2) {
    return CursorLines{start < 3 ? start : kCellHeight / 2, kLastLine};
  }
  return CursorLines{kUnderlineLastLine - (end - start), kUnderlineLastLine};
}

}  // namespace cellshow::pixels
