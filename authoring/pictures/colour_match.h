#pragma once
// Colours that art files give beyond the 16 text colours (the 256-colour
// palette of today's terminals and 24-bit RGB), brought to the nearest text
// colour as the DAC shows it after a mode set.

#include <array>
#include <cstdint>

#include "platform/dac_colour.h"

namespace cellshow {

// ANSI colour numbers (red first) to PC colour numbers (blue first); the
// same table takes PC colours back to ANSI ones.
inline constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Entry `index` (0-255) of the 256-colour palette: 0-15 the system colours
// (as the VGA shows them), 16-231 the 6x6x6 cube, 232-255 the grey ramp.
Rgb Palette256Colour(int index);

// The text colour (0-15, PC order) nearest to `colour`, measured against the
// standard DAC's own colours; among the first `colours` (8: the dark ones a
// blinking background may have).
uint8_t NearestTextColour(Rgb colour, int colours = 16);

}  // namespace cellshow
