// Raw screen rows, as the player's binary export writes them: the bytes are
// the cells. Art tools save the same format with a SAUCE record at the end,
// which is not art: it is taken off, and its width (BinaryText keeps half
// the width in FileType) tells how many cells make a row. Rows of another
// width than 80 are cut or padded with blank cells.

#include <algorithm>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr uint8_t kEndOfFile = 0x1A;

}  // namespace

DecodedPicture DecodeBinPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauceBinary(bytes);
  std::span<const uint8_t> data = split.data;
  const int width = ArtColumns(split, options);
  const size_t row_bytes = static_cast<size_t>(width) * 2;
  // The end-of-file byte that editors put before the record.
  if (split.sauce && data.size() % row_bytes == 1 && data.back() == kEndOfFile) {
    data = data.first(data.size() - 1);
  }
  if (data.size() % row_bytes != 0) {
    throw ToolError("holds " + std::to_string(data.size()) +
                    " bytes of cells, which is not a whole number of " + std::to_string(row_bytes) +
                    "-byte rows (" + std::to_string(width) + " columns)");
  }
  if (width != kScreenColumns) return ScreenRowsOf(data, width);
  CheckPictureRows(data.size() / row_bytes);
  DecodedPicture picture;
  picture.cells.assign(data.begin(), data.end());
  picture.cells_are_input = true;
  return picture;
}

}  // namespace cellshow
