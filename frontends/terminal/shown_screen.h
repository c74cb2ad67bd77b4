#pragma once
// What the terminal shows, as far as the renderer knows: each cell's glyph,
// colours and blink, the colours it writes with (the pen), where its cursor
// is, whether the cursor is visible, what its 16 palette entries hold, and
// the PC text of the last frame, from which a scroll of rows is told.
// Anything the renderer cannot be sure of is held as not known, so it is
// sent again rather than assumed.

#include <array>
#include <optional>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/cursor_moves.h"
#include "frontends/terminal/row_scroll.h"
#include "frontends/terminal/terminal_palette.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// One cell. 00h and FFh are drawn as 20h (all three are the same blank), so
// a glyph of 00h here means the cell's content is not known.
struct ShownCell {
  static constexpr uint8_t kUnknownGlyph = 0x00;

  uint8_t glyph = kUnknownGlyph;
  ShownColour fg;
  ShownColour bg;
  bool blink = false;
  // Underlined: the cursor the player draws itself (renderer.h).
  bool underline = false;
  bool known() const { return glyph != kUnknownGlyph; }
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// The colours, blink and underline the terminal writes with. After an SGR
// reset the attributes are known (no blink, no underline, nothing else) but
// the colours are the terminal's defaults, which are not known.
struct Pen {
  ShownColour fg;
  ShownColour bg;
  bool blink = false;
  bool attributes_known = false;
  bool underline = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct ShownScreen {
  std::array<ShownCell, kScreenColumns * kScreenRows> cells{};
  Pen pen;
  CursorPlace cursor;
  bool cursor_visible = false;
  // The underline shape was asked for (once is enough).
  bool cursor_shape_set = false;
  // The colour the cursor was last given; none: the terminal's own.
  std::optional<Rgb> cursor_colour;
  // The line-drawing set is selected (ESC ( 0), not ASCII.
  bool line_drawing_set = false;
  // A glyph outside ASCII was drawn from the line-drawing set or as the
  // nearest ASCII character.
  bool narrow_glyph_drawn = false;
  TerminalPaletteState palette;
  // The PC text the cells were drawn from, when they all were, and the
  // colours and mode they were resolved with: a cell whose bytes and
  // colours did not change since needs no second look.
  TextScreen last_text{};
  bool last_text_valid = false;
  std::array<ShownColour, 16> last_colours{};
  bool last_bright_background = false;
  // The terminal screen is to be cleared before the next frame.
  bool clear_pending = false;
  // The terminal's width in cells; 0 when not known. Lines that a scroll
  // brings in are as wide as the terminal, so in one wider than the PC
  // screen they must come in the default colours.
  int terminal_columns = 0;
};

// Forget every cell, the pen and the cursor position: the next frame draws
// everything again. The palette, the cursor's visibility and shape are kept.
void ForgetShownScreen(ShownScreen& shown);

// As ForgetShownScreen, and have the next frame clear the terminal screen
// first (after a resize, when the terminal may have reflowed what it showed).
void ClearShownScreen(ShownScreen& shown);

ShownCell& CellAt(ShownScreen& shown, int column, int row);

// The cells as the terminal has them after the rows of `scroll` moved: the
// rows that came in are blank in colours the renderer does not rely on.
void ScrollShownCells(ShownScreen& shown, const BandScroll& scroll);

}  // namespace cellshow::terminal
