#pragma once
// The colours a VGA shows from its DAC: each component is 6 bits (0-63) and
// reaches the screen widened to 8. Every picture of the PC's screen (terminal
// cells, pixels, HTML) goes through this one formula, so that they agree to
// the last bit.

#include <cstdint>

#include "platform/pc_state.h"

namespace cellshow {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A DAC component (6 bits; higher bits are ignored, as the DAC does) widened
// to 8 bits: round(v * 255 / 63), so 0 stays 0 and 63 becomes 255.
constexpr uint8_t DacComponentTo8Bit(uint8_t dac_value) {
  const int v = dac_value & 0x3F;
  return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// Text colour 0-15 as shown through the attribute controller and the DAC.
Rgb TextColourRgb(const DacPalette& dac, int colour);

}  // namespace cellshow
