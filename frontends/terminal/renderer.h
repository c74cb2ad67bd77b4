#pragma once
// Turns the virtual PC's state into the bytes that bring the terminal up to
// date, from what the terminal shows (shown_screen.h):
//   - on the palette path, the palette entries whose DAC values changed,
//     and when nothing else follows them, a sequence that changes nothing,
//     since a terminal may wait for a byte outside them to repaint;
//   - when the picture in a band of rows moved by whole rows, a scroll of
//     that band (a scroll region, then delete or insert lines, then the
//     region reset), after which only the rows that came in are drawn;
//   - the cells that differ in what a person can see, with the shortest
//     cursor move to each run of them (or the unchanged cells in between
//     written again when that is shorter) and an SGR only where the pen
//     must change;
//   - the cursor at the PC's cursor, as an underline in the foreground
//     colour of its cell where the terminal takes a cursor colour, or hidden.
// With synchronized output the whole frame is bracketed so the terminal
// shows it at once; without, the cursor is hidden while cells are drawn.
//
// A pure function of what was shown and the PC's state: no terminal, no
// clock, so it can be tested byte for byte.

#include <string>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/shown_screen.h"
#include "frontends/terminal/wanted_cell.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// The bytes that make the terminal show the PC's state, and `shown` updated
// to match. Empty when nothing changed.
std::string RenderFrame(const VirtualPc& pc, const TerminalCapabilities& caps, ShownScreen& shown);

}  // namespace cellshow::terminal
