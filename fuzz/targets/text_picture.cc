// The text importers (UTF-8 .txt and code page 437 .asc/.nfo/.diz) on any
// bytes: whole rows within the limits, or a refusal in words.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "fuzz/targets/targets.h"

namespace cellshow::fuzz {

void TextPictureTarget(const uint8_t* data, size_t size) {
  if (size < 1) return;
  cellshow::PictureOptions options;
  options.text_attribute = data[0];
  if (data[0] & 1) options.encoding = cellshow::TextEncoding::kCp437;
  const auto decoder = (data[0] & 2) ? cellshow::DecodeCp437TextPicture : cellshow::DecodeTextPicture;
  try {
    const auto picture = decoder(std::span<const uint8_t>(data + 1, size - 1), options);
    if (picture.cells.size() % cellshow::kRowBytes != 0) std::abort();
    if (picture.Rows() > cellshow::kMaxPictureRows) std::abort();
  } catch (const cellshow::ToolError&) {
    // Refused in words: fine.
  }
}

}  // namespace cellshow::fuzz
