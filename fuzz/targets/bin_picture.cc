// The binary importer on any bytes, with and without a width: whole rows of
// 80 cells, or a refusal in words.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "fuzz/targets/targets.h"

namespace cellshow::fuzz {

void BinPictureTarget(const uint8_t* data, size_t size) {
  if (size < 1) return;
  cellshow::PictureOptions options;
  if (data[0] != 0) options.width = data[0];
  try {
    const auto picture =
        cellshow::DecodeBinPicture(std::span<const uint8_t>(data + 1, size - 1), options);
    if (picture.cells.size() % cellshow::kRowBytes != 0) std::abort();
    if (picture.Rows() > cellshow::kMaxPictureRows) std::abort();
  } catch (const cellshow::ToolError&) {
    // Refused in words: fine.
  }
}

}  // namespace cellshow::fuzz
