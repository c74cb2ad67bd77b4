#pragma once
// What the terminal was found to take, decided once at start-up
// (capability_probe.h) and fixed for the run. The renderer and the front end
// only ever use what is recorded here.

#include <optional>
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
  // The player draws the PC's cursor itself, as an underline in the cell's
  // foreground blinking at the VGA's pace, and keeps the terminal's own
  // cursor hidden: for a terminal whose cursor does not show on the PC's
  // cells and whose cursor colour cannot be set and given back.
  bool drawn_cursor = false;
  // Pictures the terminal draws: sixel (the device attributes name 4), and
  // the kitty graphics protocol (it answered the protocol's query).
  bool sixel = false;
  bool kitty_graphics = false;
  // A cell's size in pixels as the terminal reported it (CSI 16 t), and
  // the text area's (CSI 14 t); 0 where it did not tell.
  int cell_width_px = 0;
  int cell_height_px = 0;
  int text_area_width_px = 0;
  int text_area_height_px = 0;
  // The terminal's own background colour, as it reported it (OSC 11): the
  // colour the characters under the picture are written in where the
  // terminal draws concealed characters all the same.
  std::optional<Rgb> default_background;
};

}  // namespace cellshow::terminal
