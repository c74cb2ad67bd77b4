#pragma once
// Colours as the terminal gets them: the 16 text colours looked up through the
// attribute controller's mapping in the virtual DAC, widened from 6 to 8 bits,
// and sent either as 24-bit colour or as the nearest colour of the fixed part
// of the xterm 256-colour palette.

#include <cstdint>
#include <string>

#include "platform/virtual_pc.h"

namespace cellshow::terminal {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class ColourMode { kTrueColour, kPalette256 };

// 24-bit colour when COLORTERM (the value given, may be null) says the
// terminal takes it, the 256-colour palette otherwise.
ColourMode ColourModeFromColorterm(const char* colorterm);

// A DAC component (6 bits; higher bits are ignored, as the DAC does) widened
// to 8 bits: round(v * 255 / 63), so 0 stays 0 and 63 becomes 255.
uint8_t DacComponentTo8Bit(uint8_t dac_value);

// Text colour 0-15 as shown through the DAC.
Rgb TextColourRgb(const DacPalette& dac, int colour);

// The colour of xterm palette entry 16-255: the 6x6x6 cube, then 24 greys.
Rgb Xterm256Rgb(int index);

// The entry of 16-255 nearest to `colour` (least squared distance; the first
// such entry on a tie). Entries 0-15 are left out: terminals redefine them.
int NearestXterm256(const Rgb& colour);

// A colour as the terminal will show it: the exact RGB in 24-bit mode; in
// 256-colour mode the palette entry chosen and that entry's RGB, so two
// colours that land on the same entry compare equal and are not sent twice.
struct ShownColour {
  Rgb rgb;
  int index = -1;  // the xterm entry, or -1 for 24-bit colour
  friend bool operator==(const ShownColour&, const ShownColour&) = default;
};

ShownColour ResolveColour(const Rgb& colour, ColourMode mode);

// Appends the SGR parameters that select `colour` as the foreground or the
// background, e.g. "38;2;170;0;0" or "48;5;124".
void AppendSgrColour(std::string& out, bool background, const ShownColour& colour);

}  // namespace cellshow::terminal
