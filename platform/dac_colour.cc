/*
 * Looks up a text colour's DAC entry and widens its three adjacent components into one Rgb.
 */
#include "platform/dac_colour.h"

#include <cstddef>

namespace cellshow {

Rgb TextColourRgb(const DacPalette& dac, int colour) {
  // The mask keeps the index within 0-15, so 17 reads as 1.
  const size_t entry = kTextColourDacIndex[static_cast<size_t>(colour & 0x0F)];
  return Rgb{DacComponentTo8Bit(dac[entry * 3]), DacComponentTo8Bit(dac[entry * 3 + 1]),
             DacComponentTo8Bit(dac[entry * 3 + 2])};
}

}  // namespace cellshow
