// Raw screen rows, as the player's binary export writes them: the bytes are
// the cells.

#include "authoring/picture.h"
#include "authoring/tool_error.h"

namespace cellshow {

DecodedPicture DecodeBinPicture(std::span<const uint8_t> bytes, const PictureOptions&) {
  if (bytes.size() % kRowBytes != 0) {
    throw ToolError("holds " + std::to_string(bytes.size()) +
                    " bytes, which is not a whole number of 160-byte rows");
  }
  if (bytes.size() / kRowBytes > static_cast<size_t>(kMaxPictureRows)) {
    throw ToolError("has more than " + std::to_string(kMaxPictureRows) + " rows");
  }
  DecodedPicture picture;
  picture.cells.assign(bytes.begin(), bytes.end());
  return picture;
}

}  // namespace cellshow
