/*
 * Settles how wide a picture's rows are and copies rows of that width into the screen's fixed
 * ones, with the shared row limit and width warning.
 */
#include "authoring/pictures/wide_rows.h"

#include <algorithm>
#include <string>

#include "authoring/base/tool_error.h"

namespace cellshow {

void CheckPictureRows(uint64_t rows) {
  if (rows > static_cast<uint64_t>(kMaxPictureRows)) {
    throw ToolError("has more than " + std::to_string(kMaxPictureRows) + " rows");
  }
}

int ArtColumns(const SauceSplit& split, const PictureOptions& options) {
  // The option is used as given; only the record's width is capped.
  if (options.width) return *options.width;
  if (split.sauce && split.sauce->Columns() > 0) {
    return std::min(split.sauce->Columns(), kMaxPictureWidth);
  }
  return kScreenColumns;
}

void WarnIfCut(int width, DecodedPicture& picture) {
  if (width > kScreenColumns) {
    picture.warnings.push_back("is " + std::to_string(width) +
                               " columns wide; the columns after 80 are cut");
  }
}

DecodedPicture ScreenRowsOf(std::span<const uint8_t> data, int width) {
  const size_t row_bytes = static_cast<size_t>(width) * 2;
  // `width` must not be zero. Bytes short of a whole last row are dropped by the division.
  const size_t rows = data.size() / row_bytes;
  // Comes before BlankRows, so an oversized count is neither allocated nor narrowed to int.
  CheckPictureRows(rows);
  DecodedPicture picture;
  picture.cells = BlankRows(static_cast<int>(rows));
  // At width 100, 160 of each 200 bytes are kept; at width 40, all 80 are, and the rest of the row
  // stays as BlankRows made it.
  const size_t kept = std::min<size_t>(row_bytes, kRowBytes);
  for (size_t row = 0; row < rows; ++row) {
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(row * row_bytes), kept,
                picture.cells.begin() + static_cast<ptrdiff_t>(row * kRowBytes));
  }
  WarnIfCut(width, picture);
  return picture;
}

}  // namespace cellshow
