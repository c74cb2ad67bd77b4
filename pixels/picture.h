#pragma once
// A picture in memory: rows of pixels from the top, each pixel red, green,
// blue (and, in the 32-bit form, an opaque alpha byte), rows packed with no
// padding. Window and browser front ends take the 32-bit form as it is.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dac_colour.h"

namespace cellshow::pixels {

enum class PixelFormat : uint8_t {
  kRgb24,   // R, G, B
  kRgba32,  // R, G, B, A (A always FFh)
  // One byte a pixel: the text colour (0-15) it shows, for a front end that
  // applies the colours itself, so that a palette change redraws no glyph.
  kIndex8,
};

constexpr int BytesPerPixel(PixelFormat format) {
  return format == PixelFormat::kRgb24 ? 3 : format == PixelFormat::kIndex8 ? 1 : 4;
}

struct Picture {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kRgb24;
  std::vector<uint8_t> pixels;

  // Sets the size and format; the pixels are then undefined until drawn.
  void Resize(int new_width, int new_height, PixelFormat new_format);
  size_t Stride() const { return static_cast<size_t>(width) * BytesPerPixel(format); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * Stride(); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Stride(); }
  Rgb PixelAt(int x, int y) const;

  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace cellshow::pixels
