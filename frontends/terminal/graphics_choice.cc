/*
 * Turns the CELLSHOW_TERMINAL setting and the terminal's reported capabilities into a picture
 * layout, or none for text cells. TerminalModeFrom reads the setting; ChooseGraphics takes the
 * resulting mode, settles a protocol and a cell size, and leaves the fit to LayoutFor.
 */
#include "frontends/terminal/graphics_choice.h"

#include <string_view>

namespace cellshow::terminal {

std::optional<TerminalMode> TerminalModeFrom(const char* value, std::string* error) {
  if (value == nullptr || *value == '\0') return TerminalMode::kChosenByProbe;
  const std::string_view text(value);
  if (text == "graphics") return TerminalMode::kGraphics;
  if (text == "text") return TerminalMode::kText;
  *error = "CELLSHOW_TERMINAL is \"" + std::string(text) + "\": it takes graphics or text";
  return std::nullopt;
}

std::optional<GraphicsLayout> ChooseGraphics(TerminalMode mode, const TerminalCapabilities& caps,
                                             int columns, int rows) {
  if (mode == TerminalMode::kText) return std::nullopt;
  GraphicsProtocol protocol = GraphicsProtocol::kNone;
  if (caps.kitty_graphics) {
    protocol = GraphicsProtocol::kKitty;
  } else if (caps.sixel || mode == TerminalMode::kGraphics) {
    // Asked for: a terminal that draws sixel without saying so still can.
    protocol = GraphicsProtocol::kSixel;
  }
  int width = caps.cell_width_px;
  int height = caps.cell_height_px;
  // Division rounds down, so the picture is never sized for cells larger than the real ones: 1000
  // pixels over 80 columns count as 12 each. A 0 result makes LayoutFor return none.
  if ((width <= 0 || height <= 0) && columns > 0 && rows > 0) {
    width = caps.text_area_width_px / columns;
    height = caps.text_area_height_px / rows;
  }
  return LayoutFor(protocol, width, height);
}

}  // namespace cellshow::terminal
