#pragma once
// What each cell of the PC screen needs the terminal to show: its glyph,
// its colours through the DAC, attribute bit 7 as blink (blink mode) or as
// the high bit of the background (bright-background mode) — and which of
// these a person can see at all, and the cursor where the player draws it.
// A blank shows no foreground and does not visibly blink, so it is drawn
// with blink off. What cannot be seen is not sent.
//
// A full block (DBh) that does not blink is a cell solid in its foreground
// colour on the PC. A terminal's block glyph often leaves lines of the
// cell's background showing (xterm, st and mlterm with most fonts), so it
// goes out either as the glyph on the cell's own background, or as a blank
// on the block's colour, which fills the cell in every terminal: whichever
// takes fewer bytes from the pen the terminal has, the blank on a tie.

#include <array>
#include <string_view>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/shown_screen.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

struct WantedCell {
  ShownCell look;  // the glyph is never 00h: 00h and FFh are taken as 20h
  bool fg_matters = true;
  bool bg_matters = true;
  // A full block that does not blink: a blank on look.fg shows it too.
  bool solid_block = false;
};

// The cell with the cursor the player draws itself on it: underlined in the
// cell's foreground colour, as the PC's underline cursor is, which then
// matters even on a blank; the glyph stays, for a copy or a search.
WantedCell UnderCursor(const WantedCell& want);

// The blank on the block's colour that shows a solid block.
WantedCell SolidBlockAsBlank(const WantedCell& want);

// The 16 text colours of one frame as the terminal is to show them.
using FramePalette = std::array<ShownColour, 16>;
FramePalette ResolveFramePalette(const VirtualPc& pc, ColourMode mode);

// A cell of the PC screen (its character and attribute bytes), with what of
// it can be seen.
WantedCell WantedFrom(uint8_t character, uint8_t attribute, bool bright_background,
                      const FramePalette& palette);

// The cell at column, row (1-based) exactly as the terminal is to draw it.
ShownCell ResolveCell(const VirtualPc& pc, int column, int row, ColourMode mode);

// The lowest row (1-based) of the PC screen that shows anything: a glyph
// other than a blank (20h, and 00h and FFh, drawn as it), or a background
// that is not black through the DAC, bit 7 taken as the mode has it. 0 when
// every cell is a blank on black, as the player's clear leaves the screen:
// nothing a person would keep.
int LowestShownRow(const PcState& state);

// The UTF-8 sent for the cell's glyph: its code page 437 character, with
// the blanks as the plain spaces that an erase leaves.
std::string_view GlyphUtf8(const WantedCell& want);

// The terminal's cell shows what is wanted, as far as a person can see.
bool Satisfies(const ShownCell& shown, const WantedCell& want);

// A cell drawn with `pen` shows what is wanted, as it is (a solid block:
// as its glyph, not as a blank).
bool PenShows(const Pen& pen, const WantedCell& want);

}  // namespace cellshow::terminal
