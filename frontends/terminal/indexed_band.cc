#include "frontends/terminal/indexed_band.h"

#include <algorithm>

namespace cellshow::terminal {
namespace {

// The first of the 16 colours that is `rgb`: two entries may be the same
// colour, and either is right.
uint8_t IndexOf(const Rgb& rgb, const pixels::TextColours& colours) {
  const auto found = std::find(colours.begin(), colours.end(), rgb);
  return found == colours.end() ? 0 : static_cast<uint8_t>(found - colours.begin());
}

}  // namespace

IndexedBand IndexBand(const pixels::Picture& picture, const pixels::TextColours& colours,
                      int scale, int top_px, int end_px) {
  IndexedBand band;
  band.width = picture.width * scale;
  band.height = std::max(0, end_px - top_px);
  band.indices.resize(static_cast<size_t>(band.width) * static_cast<size_t>(band.height));
  const int bytes_per_pixel = pixels::BytesPerPixel(picture.format);
  std::vector<uint8_t> source_row(static_cast<size_t>(picture.width));
  int source_y = -1;
  for (int y = 0; y < band.height; ++y) {
    const int wanted_y = (top_px + y) / scale;
    if (wanted_y != source_y) {
      source_y = wanted_y;
      const uint8_t* pixel = picture.Row(source_y);
      // Runs of one colour are the rule: the last pixel's index is reused.
      Rgb last{};
      uint8_t last_index = IndexOf(last, colours);
      for (int x = 0; x < picture.width; ++x, pixel += bytes_per_pixel) {
        const Rgb rgb{pixel[0], pixel[1], pixel[2]};
        if (!(rgb == last)) {
          last = rgb;
          last_index = IndexOf(rgb, colours);
        }
        source_row[static_cast<size_t>(x)] = last_index;
      }
    }
    uint8_t* out = band.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(band.width);
    for (int x = 0; x < picture.width; ++x) {
      std::fill_n(out + static_cast<ptrdiff_t>(x) * scale, scale, source_row[static_cast<size_t>(x)]);
    }
  }
  return band;
}

}  // namespace cellshow::terminal
