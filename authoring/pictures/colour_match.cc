/*
 * Turns 256-colour palette numbers into RGB and brings an RGB colour back to a text colour number,
 * both by way of the standard VGA palette, so entries 0-15 come out as that palette's own colours.
 */
#include "authoring/pictures/colour_match.h"

#include <array>
#include <cstddef>
#include <limits>

namespace cellshow {
namespace {

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

}  // namespace

Rgb Palette256Colour(int index) {
  if (index < 16) {
    // ANSI 9 gives kAnsiToPc[1] = 4, then 4 | 8 = 12.
    const int pc = kAnsiToPc[static_cast<size_t>(index % 8)] | (index >= 8 ? 8 : 0);
    return TextColourRgb(StandardVgaPalette(), pc);
  }
  if (index < 232) {
    const auto level = [](int i) { return kCubeLevels[static_cast<size_t>(i)]; };
    const int cube = index - 16;
    // The base-6 digits, red first: 208 leaves 192, digits 5, 2 and 0, so {255, 135, 0}.
    return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
  }
  const auto grey = static_cast<uint8_t>(8 + (index - 232) * 10);
  return {grey, grey, grey};
}

uint8_t NearestTextColour(Rgb colour, int colours) {
  const DacPalette dac = StandardVgaPalette();
  uint8_t best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (int c = 0; c < colours; ++c) {
    const Rgb text = TextColourRgb(dac, c);
    const int dr = text.red - colour.red;
    const int dg = text.green - colour.green;
    const int db = text.blue - colour.blue;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the lowest colour number wins a tie.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

}  // namespace cellshow
