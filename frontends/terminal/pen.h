#pragma once
// Changing the pen for the next cell: one SGR with only the parts the cell
// needs and the pen does not already have.

#include <string>

#include "frontends/terminal/shown_screen.h"
#include "frontends/terminal/wanted_cell.h"

namespace cellshow::terminal {

// Appends the SGR (if any) after which `pen` draws `want` as wanted, and
// updates `pen`. Parts the cell does not show are left as they are; a pen
// whose attributes are not known is reset first.
void AppendPenFor(std::string& out, Pen& pen, const WantedCell& want);

// How `want` is best drawn with `pen`: as it is, or a solid block as the
// blank on its colour when that takes no more bytes (the SGR and the glyph).
WantedCell DrawnForm(const Pen& pen, const WantedCell& want);

}  // namespace cellshow::terminal
