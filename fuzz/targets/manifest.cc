// The manifest reader on any text, with every picture it names standing in as
// one blank screen: it either gives a model or refuses in words.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "authoring/base/tool_error.h"
#include "authoring/manifest/manifest.h"

namespace cellshow::fuzz {

void ManifestTarget(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cellshow::PictureLoader blank = [](const std::filesystem::path&,
                                           const cellshow::PictureOptions&) {
    cellshow::DecodedPicture picture;
    picture.cells = cellshow::BlankRows(cellshow::kScreenRows);
    return picture;
  };
  try {
    (void)cellshow::ReadManifest(text, "fuzz.toml", blank);
  } catch (const cellshow::ToolError&) {
    // Refused in words: fine.
  }
}

}  // namespace cellshow::fuzz
