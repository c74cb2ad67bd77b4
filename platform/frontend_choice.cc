/*
 * Takes a snapshot of the terminal state and environment, then chooses a front end from that
 * snapshot alone. The text beside the kind is empty for a usable choice and otherwise says why
 * there is none.
 */
#include "platform/frontend_choice.h"

#include <unistd.h>

#include <cstdlib>

namespace cellshow {
namespace {

// An unset variable and an empty one read the same, as getenv's null becomes an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

FrontendSurroundings ReadFrontendSurroundings() {
  FrontendSurroundings surroundings;
  surroundings.terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  surroundings.display = Environment("DISPLAY");
  surroundings.wayland_display = Environment("WAYLAND_DISPLAY");
  surroundings.asked = Environment("CELLSHOW_FRONTEND");
  return surroundings;
}

FrontendChoice ChooseFrontend(const FrontendSurroundings& surroundings, bool window_asked) {
  if (window_asked) return {FrontendKind::kWindow, {}};
  if (surroundings.asked == "terminal") return {FrontendKind::kTerminal, {}};
  if (surroundings.asked == "window") return {FrontendKind::kWindow, {}};
  // The comparison is exact, so 'Window' ends here too, with a message instead of the automatic
  // choice below.
  if (!surroundings.asked.empty()) {
    return {FrontendKind::kTerminal,
            "CELLSHOW_FRONTEND is '" + surroundings.asked + "'; it may be 'terminal' or 'window'"};
  }
  if (surroundings.terminal) return {FrontendKind::kTerminal, {}};
  if (!surroundings.display.empty() || !surroundings.wayland_display.empty()) {
    return {FrontendKind::kWindow, {}};
  }
  // Started with neither (from a service, a pipe and no desktop): both are
  // named, since either would have done.
  return {FrontendKind::kTerminal,
          "neither a terminal nor a display to play on: standard input and output are not a "
          "terminal, and neither DISPLAY nor WAYLAND_DISPLAY is set"};
}

}  // namespace cellshow
