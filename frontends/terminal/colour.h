#pragma once
// Colours as the terminal gets them. Three ways:
//   24-bit        the 16 text colours looked up through the attribute
//                 controller's mapping in the virtual DAC, widened from 6 to
//                 8 bits, sent as exact RGB;
//   256 colours   the same RGB as the nearest colour of the fixed part of the
//                 xterm 256-colour palette;
//   terminal palette  the text colours sent as the terminal's own 16 colours
//                 (SGR 30-37, 90-97, 40-47, 100-107), whose palette entries
//                 are set to the DAC's values (terminal_palette.h), so a DAC
//                 change recolours the screen without a cell being sent; on
//                 a terminal whose palette cannot be set, its own colours.

#include <cstdint>
#include <string>

#include "platform/dac_colour.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// The DAC's colours are the platform's (platform/dac_colour.h).
using cellshow::DacComponentTo8Bit;
using cellshow::Rgb;
using cellshow::TextColourRgb;

enum class ColourMode { kTrueColour, kPalette256, kTerminalPalette };

// 24-bit colour when COLORTERM (the value given, may be null) says the
// terminal takes it, the 256-colour palette otherwise.
ColourMode ColourModeFromColorterm(const char* colorterm);

// The colour of xterm palette entry 16-255: the 6x6x6 cube, then 24 greys.
Rgb Xterm256Rgb(int index);

// The entry of 16-255 nearest to `colour` (least squared distance; the first
// such entry on a tie). Entries 0-15 are left out: terminals redefine them.
int NearestXterm256(const Rgb& colour);

// A colour as the terminal will show it: the exact RGB in 24-bit mode; in
// 256-colour mode the palette entry chosen and that entry's RGB, so two
// colours that land on the same entry compare equal and are not sent twice;
// on the terminal palette only the entry 0-15 (its RGB is the palette's
// business, so a DAC change leaves the cells alone).
struct ShownColour {
  static constexpr int kTrueColourIndex = -1;
  // What a cell or the pen holds when the renderer cannot tell: after an SGR
  // reset (the terminal's default colour) or on a cell it never drew.
  static constexpr int kUnknownIndex = -2;

  Rgb rgb;
  int index = kUnknownIndex;
  bool known() const { return index != kUnknownIndex; }
  friend bool operator==(const ShownColour&, const ShownColour&) = default;
};

ShownColour ResolveColour(const Rgb& colour, ColourMode mode);

// The terminal's own colour (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 their bright forms) that carries
// text colour 0-15 on the terminal palette. The PC's order differs (1 is
// blue, 4 red): taking the entry of the same hue means that a terminal
// whose palette is reset, or never took the new values, still shows the
// picture in nearly its colours.
int AnsiColourOfTextColour(int text_colour);

// Text colour 0-15 on the terminal palette.
ShownColour TerminalPaletteColour(int text_colour);

// Appends the SGR parameters that select `colour` as the foreground or the
// background, e.g. "38;2;170;0;0", "48;5;124", "94" or "101". `colour`
// must be known.
void AppendSgrColour(std::string& out, bool background, const ShownColour& colour);

}  // namespace cellshow::terminal
