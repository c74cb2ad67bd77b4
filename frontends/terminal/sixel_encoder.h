#pragma once
// A band of the picture as one sixel image (DCS q ... ST): the colours it
// uses defined as colour registers 0-15 in RGB percent, then each six-pixel
// row of it colour by colour, every run of four or more equal columns
// written with the repeat introducer ("!count"). Bits of no colour are left
// as the terminal had them (the second parameter 1), so the last six-pixel
// row of a band whose height is no multiple of 6 does not paint over the
// row below it. The image starts at the cursor.

#include <string>

#include "frontends/terminal/indexed_band.h"
#include "pixels/text_cells.h"

namespace cellshow::terminal {

// Empty for an empty band.
std::string EncodeSixel(const IndexedBand& band, const pixels::TextColours& colours);

// An 8-bit colour component as a sixel's percent, the nearest.
int SixelPercent(uint8_t component);

}  // namespace cellshow::terminal
