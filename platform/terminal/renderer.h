#pragma once
// Turns the virtual PC's screen into the bytes that bring the terminal up to
// date. It remembers what the terminal shows (each cell's glyph, colours and
// blink, the current colours, the cursor) and sends only the difference: the
// cells that changed, a cursor move only where a run of changed cells breaks,
// colours only where they change along the output. A change of the DAC
// changes the colours cells resolve to, and so repaints exactly the cells
// that use the colours concerned.
//
// A pure function of what was shown and the PC's state: no terminal, no
// clock, so it can be tested byte for byte.

#include <array>
#include <string>

#include "platform/terminal/colour.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// One cell as the terminal shows it. 00h and FFh are kept as 20h: all three
// are the same blank.
struct ShownCell {
  uint8_t glyph = 0x20;
  ShownColour fg;
  ShownColour bg;
  bool blink = false;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// The colours and blink the terminal writes with.
struct Pen {
  ShownColour fg;
  ShownColour bg;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// What the terminal shows, as far as the renderer knows.
struct ShownScreen {
  std::array<ShownCell, kScreenColumns * kScreenRows> cells{};
  bool cells_known = false;  // false: the next frame draws every cell
  Pen pen;
  bool pen_known = false;
  int cursor_column = 0;  // 1-based; 0 while not known
  int cursor_row = 0;
  bool cursor_visible = false;
};

// After the terminal screen was cleared or resized: draw everything again,
// assume nothing about the colours or the cursor position.
void ForgetShownScreen(ShownScreen& shown);

// The cell at column, row (1-based) of the PC screen as the terminal must
// show it: the glyph byte, the text colours through the DAC, and attribute
// bit 7 as blink (blink mode) or as the high bit of the background (bright
// background mode).
ShownCell ResolveCell(const VirtualPc& pc, int column, int row, ColourMode mode);

// The bytes that make the terminal show the PC's state, and `shown` updated
// to match. Empty when nothing changed. The cursor is hidden while cells are
// drawn and shown at the PC's cursor at the end, unless the PC's is hidden.
std::string RenderFrame(const VirtualPc& pc, ColourMode mode, ShownScreen& shown);

}  // namespace cellshow::terminal
