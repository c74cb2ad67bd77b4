#pragma once
// What the terminal was found to take, decided once at start-up
// (capability_probe.h) and fixed for the run. The renderer and the front end
// only ever use what is recorded here.

#include <string>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/terminal_palette.h"

namespace cellshow::terminal {

struct TerminalCapabilities {
  // How cells are coloured. kTerminalPalette with a palette control of
  // kNone: the terminal's own 16 colours, as they are (a terminal that
  // declares fewer than 256 and cannot have its palette set).
  ColourMode colour_mode = ColourMode::kPalette256;
  PaletteControl palette = PaletteControl::kNone;
  // The terminal's own palette, as it reported it: what the palette path
  // sets back at the end.
  ReportedPalette reported_palette;
  // The mode the last picture is drawn in when the palette path gives the
  // terminal its own palette back at the end, so the picture keeps its
  // colours: 24-bit or 256 colours.
  ColourMode direct_colour_mode = ColourMode::kPalette256;
  // DEC private mode 2026: each frame bracketed so the terminal shows it
  // whole; the cursor then need not be hidden while cells are drawn.
  bool synchronized_output = false;
  // The keyboard protocol whose first flag sends Esc as CSI 27 u.
  bool kitty_keyboard = false;
  // Mouse reporting (buttons and wheel, in the SGR form), asked for with
  // CELLSHOW_MOUSE=on: off otherwise, as it takes the terminal's own
  // selection away (most terminals give it back with Shift held).
  bool mouse = false;
  // DECSCUSR (CSI n SP q) for the cursor's shape. The Linux console would
  // print the final byte of it.
  bool cursor_shape = true;
  // The terminal shows UTF-8; where it does not, lines and boxes are drawn
  // with its line-drawing set and the rest as ASCII (narrow_glyphs.h).
  bool utf8 = true;
  // OSC 12 for the cursor's colour: the terminal reported its own, which is
  // set again at the end.
  bool cursor_colour = false;
  std::string reported_cursor_colour;
};

}  // namespace cellshow::terminal
