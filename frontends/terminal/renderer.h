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
//     colour of its cell where the terminal takes a cursor colour, or hidden;
//   - or, where the player draws the cursor itself (a terminal whose own
//     cursor cannot be made to show on the PC's cells), the terminal's
//     cursor hidden and the cell under the PC's cursor underlined (SGR 4) in
//     its foreground in the frames in which the VGA shows the cursor
//     (pixels/screen_picture.h): each turn of its blink is that one cell.
// With synchronized output the whole frame is bracketed so the terminal
// shows it at once; without, the cursor is hidden while cells are drawn.
//
// A pure function of what was shown and the PC's state: no terminal, no
// clock, so it can be tested byte for byte.

#include <cstdint>
#include <optional>
#include <string>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/shown_screen.h"
#include "frontends/terminal/wanted_cell.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// The bytes that make the terminal show the PC's state, and `shown` updated
// to match. Empty when nothing changed. `frame`, the retrace frame shown,
// sets the phase of a cursor the player draws; none for a picture that is
// to stay (the last), which shows no drawn cursor.
std::string RenderFrame(const VirtualPc& pc, const TerminalCapabilities& caps, ShownScreen& shown,
                        std::optional<uint64_t> frame = std::nullopt);

// The cell the player's own cursor underlines in `frame`: none where the
// terminal's cursor is used, without a frame, or where the VGA shows no
// cursor in that frame (its off phase, hidden, off the screen).
std::optional<CursorPlace> DrawnCursorPlace(const VirtualPc& pc, const TerminalCapabilities& caps,
                                            std::optional<uint64_t> frame);

// The bytes that draw every cell shown underlined by the player's cursor
// again without it, in its own glyph and colours, and `shown` updated to
// match; empty when none is. For the ways out, which leave no underline.
std::string RemoveDrawnCursor(const TerminalCapabilities& caps, ShownScreen& shown);

}  // namespace cellshow::terminal
