#pragma once
// Text that a DOS program writes to standard output as it ends (the
// platform's "Runtime error" line) lands on the PC's screen through the
// BIOS teletype: at the cursor, in the attribute each cell already has; a
// carriage return goes to column 1, a line feed one row down, scrolling the
// screen up at the bottom with a blank row in the attribute under the
// cursor; a bell and NUL show nothing; a backspace moves back one column.
// A window has no other place to show it.

#include <string_view>

#include "platform/pc_state.h"

namespace cellshow::window {

void WriteTeletype(PcState& state, std::string_view text);

}  // namespace cellshow::window
