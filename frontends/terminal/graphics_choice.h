#pragma once
// Whether the terminal front end draws the PC's picture or its text cells.
// CELLSHOW_TERMINAL=graphics or text (or `--graphics` on a command line)
// decides; otherwise a terminal that said it draws pictures (the kitty
// graphics protocol or sixel, capability_probe.h) gets the picture, and
// every other the text cells. The picture needs a cell's size in pixels,
// reported or worked out from the text area's (reported, or as the
// terminal told the kernel), and cells of at least
// 8 x 16 pixels; where either is missing the text cells are drawn, asked
// for or not.

#include <optional>
#include <string>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/graphics_screen.h"

namespace cellshow::terminal {

enum class TerminalMode : uint8_t { kChosenByProbe, kGraphics, kText };

// CELLSHOW_TERMINAL's value (null: unset); none, with the reason in
// *error, when it names no mode.
std::optional<TerminalMode> TerminalModeFrom(const char* value, std::string* error);

// How the picture is laid out, when it is drawn. `columns`, `rows`: the
// window's size in cells, 0 when untold.
std::optional<GraphicsLayout> ChooseGraphics(TerminalMode mode, const TerminalCapabilities& caps,
                                             int columns, int rows);

// Said on the way out when graphics were asked for and could not be drawn.
inline constexpr const char* kNoGraphicsNote =
    "This terminal told no picture protocol or cell size: drawn as text.\n";

}  // namespace cellshow::terminal
