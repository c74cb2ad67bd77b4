/*
 * Sizes a pixel buffer and reads single pixels back, an index pixel as a grey of its number.
 */
#include "pixels/picture.h"

namespace cellshow::pixels {

void Picture::Resize(int new_width, int new_height, PixelFormat new_format) {
  width = new_width;
  height = new_height;
  format = new_format;
  // Stride() depends on the width and format set above.
  pixels.resize(Stride() * static_cast<size_t>(height));
}

Rgb Picture::PixelAt(int x, int y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
  if (format == PixelFormat::kIndex8) return Rgb{p[0], p[0], p[0]};
  return Rgb{p[0], p[1], p[2]};
}

}  // namespace cellshow::pixels
