#pragma once
// A band of the PC's picture as the terminal is sent it: the rows of pixels
// from `top_px` to `end_px` of the picture enlarged `scale` times (each
// pixel a square of scale x scale), each pixel the number of its text colour
// (0-15). Both image encoders (sixel_encoder.h, kitty_graphics.h) take this.

#include <cstdint>
#include <vector>

#include "pixels/picture.h"
#include "pixels/text_cells.h"

namespace cellshow::terminal {

struct IndexedBand {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // row by row, `width` a row
  uint8_t At(int x, int y) const {
    return indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Rows top_px to end_px - 1 of `picture` enlarged `scale` times (in the
// enlarged picture's pixels). A colour that is none of the 16 (it cannot be:
// the picture is drawn with them) is taken as colour 0.
IndexedBand IndexBand(const pixels::Picture& picture, const pixels::TextColours& colours,
                      int scale, int top_px, int end_px);

}  // namespace cellshow::terminal
