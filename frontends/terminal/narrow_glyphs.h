#pragma once
// Code page 437 for a terminal that does not show UTF-8 (one in a locale
// of another character set, where every box, shade and block came out as
// the first byte's "â"): the line and box characters, the shades and a few
// signs as the terminal's line-drawing set has them (DEC special graphics,
// selected with ESC ( 0, left with ESC ( B), double lines as single ones;
// everything else as the nearest ASCII character.

#include <cstdint>
#include <string_view>

namespace cellshow::terminal {

struct NarrowGlyph {
  char byte = ' ';
  // `byte` is to be drawn from the line-drawing set, not ASCII.
  bool line_drawing = false;
};

NarrowGlyph NarrowGlyphOf(uint8_t cp437);

inline constexpr std::string_view kLineDrawingSet = "\x1b(0";
inline constexpr std::string_view kAsciiSet = "\x1b(B";

}  // namespace cellshow::terminal
