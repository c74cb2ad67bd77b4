// The ANSI art importer on any bytes: it either gives whole rows of cells
// within its limits or refuses the input in words; nothing else.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"

namespace cellshow::fuzz {

void AnsiPictureTarget(const uint8_t* data, size_t size) {
  if (size < 1) return;
  cellshow::PictureOptions options;
  // The first byte chooses the options an author may give.
  if (data[0] & 1) options.ice_colors = (data[0] & 2) != 0;
  if (data[0] & 4) options.wrap = cellshow::WrapRule::kDeferred;
  if (data[0] & 8) options.encoding = (data[0] & 16) ? cellshow::TextEncoding::kUtf8
                                                     : cellshow::TextEncoding::kCp437;
  if (data[0] & 32) options.width = 1 + data[0] % 160;
  try {
    const auto picture =
        cellshow::DecodeAnsiPicture(std::span<const uint8_t>(data + 1, size - 1), options);
    if (picture.cells.size() % cellshow::kRowBytes != 0) std::abort();
    if (picture.Rows() > cellshow::kMaxPictureRows) std::abort();
  } catch (const cellshow::ToolError&) {
    // Refused in words: fine.
  }
}

}  // namespace cellshow::fuzz
