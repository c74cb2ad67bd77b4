#include "frontends/terminal/colour.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace cellshow::terminal {
namespace {

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int SquaredDistance(const Rgb& a, const Rgb& b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

ColourMode ColourModeFromColorterm(const char* colorterm) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::kTrueColour;
  }
  return ColourMode::kPalette256;
}

Rgb Xterm256Rgb(int index) {
  if (index >= 232) {
    const auto grey = static_cast<uint8_t>(8 + (index - 232) * 10);
    return Rgb{grey, grey, grey};
  }
  const int cube = index - 16;
  return Rgb{kCubeLevels[static_cast<size_t>(cube / 36)],
             kCubeLevels[static_cast<size_t>(cube / 6 % 6)],
             kCubeLevels[static_cast<size_t>(cube % 6)]};
}

// The cube's nearest entry is the nearest level in each component on its own
// (squared distance splits into the three components), the lower level on a
// tie, which is also the lowest index. The nearest grey is the one nearest to
// the mean of the components.
int NearestCubeStep(int component) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    if (std::abs(kCubeLevels[static_cast<size_t>(step)] - component) <
        std::abs(kCubeLevels[static_cast<size_t>(best)] - component)) {
      best = step;
    }
  }
  return best;
}

int NearestXterm256(const Rgb& colour) {
  const int cube_index = 16 + 36 * NearestCubeStep(colour.red) +
                         6 * NearestCubeStep(colour.green) + NearestCubeStep(colour.blue);
  // Greys 8 + 10 i: try the two around the mean, and their neighbours for
  // rounding.
  const int mean_step = ((colour.red + colour.green + colour.blue) / 3 - 8) / 10;
  int grey_index = 232;
  int grey_distance = INT_MAX;
  for (int step = mean_step - 1; step <= mean_step + 2; ++step) {
    if (step < 0 || step > 23) continue;
    const int distance = SquaredDistance(Xterm256Rgb(232 + step), colour);
    if (distance < grey_distance) {
      grey_distance = distance;
      grey_index = 232 + step;
    }
  }
  // On a tie the cube wins: its indices come first.
  return SquaredDistance(Xterm256Rgb(cube_index), colour) <= grey_distance ? cube_index
                                                                           : grey_index;
}

ShownColour ResolveColour(const Rgb& colour, ColourMode mode) {
  if (mode == ColourMode::kTrueColour) return ShownColour{colour, ShownColour::kTrueColourIndex};
  const int index = NearestXterm256(colour);
  return ShownColour{Xterm256Rgb(index), index};
}

int AnsiColourOfTextColour(int text_colour) {
  // PC bits: 1 blue, 2 green, 4 red; ANSI bits: 1 red, 2 green, 4 blue.
  const int c = text_colour & 0x0F;
  return (c & 0x08) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

ShownColour TerminalPaletteColour(int text_colour) {
  return ShownColour{Rgb{}, AnsiColourOfTextColour(text_colour)};
}

void AppendSgrColour(std::string& out, bool background, const ShownColour& colour) {
  if (colour.index >= 0 && colour.index < 16) {
    const int base = colour.index < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
    AppendNumber(out, base + colour.index % 8);
    return;
  }
  out += background ? "48;" : "38;";
  if (colour.index < 0) {
    out += "2;";
    AppendNumber(out, colour.rgb.red);
    out += ';';
    AppendNumber(out, colour.rgb.green);
    out += ';';
    AppendNumber(out, colour.rgb.blue);
  } else {
    out += "5;";
    AppendNumber(out, colour.index);
  }
}

}  // namespace cellshow::terminal
