#pragma once
// The VGA font as a TrueType font, for the HTML rendering: each glyph drawn as
// the squares of its lit pixels, 128 font units to a pixel, so that at 16 px
// (or any multiple) every square falls on whole screen pixels and a browser
// shows the glyphs exactly as the VGA does. The characters are mapped by
// their Unicode code points (code page 437), so text copied from the page is
// the text of the screen. Cells are 9 pixels wide (the 9th column of C0h-DFh
// drawn) or 8.

#include <cstdint>
#include <vector>

#include "pixels/text_cells.h"

namespace cellshow {

inline constexpr int kWebFontUnitsPerPixel = 128;

std::vector<uint8_t> VgaTrueTypeFont(pixels::FontWidth width);

}  // namespace cellshow
