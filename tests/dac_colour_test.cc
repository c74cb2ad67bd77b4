// The DAC's colours: the 6-bit to 8-bit formula and the attribute
// controller's mapping of the 16 text colours.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/dac_colour.h"

namespace cellshow {
namespace {

Rgb Hex(uint32_t value) {
  return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value)};
}

TEST(DacColourTest, DacComponentFormulaOverAllValues) {
  for (int v = 0; v < 64; ++v) {
    // Rounded to nearest in floating point, as a reference made another way.
    const auto want = static_cast<int>(std::lround(v * 255.0 / 63.0));
    EXPECT_EQ(DacComponentTo8Bit(static_cast<uint8_t>(v)), want) << "v " << v;
    // The DAC keeps six bits: the upper two never count.
    EXPECT_EQ(DacComponentTo8Bit(static_cast<uint8_t>(v | 0xC0)), want) << "v " << v;
  }
  EXPECT_EQ(DacComponentTo8Bit(0x00), 0x00);
  EXPECT_EQ(DacComponentTo8Bit(0x15), 0x55);
  EXPECT_EQ(DacComponentTo8Bit(0x2A), 0xAA);
  EXPECT_EQ(DacComponentTo8Bit(0x3F), 0xFF);
}

TEST(DacColourTest, StandardPaletteGivesTheSixteenTextColours) {
  const uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                             0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                             0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const DacPalette dac = StandardVgaPalette();
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(TextColourRgb(dac, colour), Hex(want[colour])) << "colour " << colour;
  }
}

TEST(DacColourTest, TextColoursFollowTheirDacEntries) {
  DacPalette dac = StandardVgaPalette();
  // Brown is entry 20 and bright white entry 63, not 6 and 15.
  dac[20 * 3] = 63;
  dac[20 * 3 + 1] = 0;
  dac[20 * 3 + 2] = 0;
  dac[6 * 3 + 2] = 63;
  dac[63 * 3 + 1] = 0;
  EXPECT_EQ(TextColourRgb(dac, 6), Hex(0xFF0000));
  EXPECT_EQ(TextColourRgb(dac, 15), Hex(0xFF00FF));
  EXPECT_EQ(TextColourRgb(dac, 1), Hex(0x0000AA));
}

}  // namespace
}  // namespace cellshow
