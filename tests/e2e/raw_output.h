#pragma once
// The bytes a player may send its terminal, judged without an emulator: code
// page 437 glyphs as UTF-8, and the few sequences its screen painter uses —
// cursor moves inside the 80 x 25 screen, colours (24-bit or 256-colour) and
// blink, cursor shown or hidden, auto-wrap off and on, the screen cleared —
// with one line break when the terminal is given back. Anything else (a
// title or palette string, a device control string, a mode the painter does
// not use, a query, a C0 or C1 control, a character outside the code page)
// could only have come from a presentation's bytes.

#include <string>
#include <string_view>

namespace cellshow::e2e {

// A description of everything in `raw` that is not the player's own, with
// its offset; empty when there is nothing.
std::string ForeignOutput(std::string_view raw);

}  // namespace cellshow::e2e
