// The importers of the scene's other formats (XBin, Artworx, iCE Draw,
// PCBoard, TundraDraw, Avatar) on any bytes: whole rows of 80 cells within
// the limits, or a refusal in words. The first byte chooses the options an
// author may give.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "fuzz/targets/targets.h"

namespace cellshow::fuzz {
namespace {

void Decode(cellshow::PictureDecoder decoder, const uint8_t* data, size_t size) {
  if (size < 1) return;
  cellshow::PictureOptions options;
  if (data[0] & 1) options.ice_colors = (data[0] & 2) != 0;
  if (data[0] & 4) options.width = 1 + data[0] % 160;
  try {
    const auto picture = decoder(std::span<const uint8_t>(data + 1, size - 1), options);
    if (picture.cells.size() % cellshow::kRowBytes != 0) std::abort();
    if (picture.Rows() > cellshow::kMaxPictureRows) std::abort();
  } catch (const cellshow::ToolError&) {
    // Refused in words: fine.
  }
}

}  // namespace

void XBinPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodeXBinPicture, data, size);
}
void ArtworxPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodeArtworxPicture, data, size);
}
void IceDrawPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodeIceDrawPicture, data, size);
}
void PcBoardPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodePcBoardPicture, data, size);
}
void TundraPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodeTundraPicture, data, size);
}
void AvatarPictureTarget(const uint8_t* data, size_t size) {
  Decode(cellshow::DecodeAvatarPicture, data, size);
}

}  // namespace cellshow::fuzz
