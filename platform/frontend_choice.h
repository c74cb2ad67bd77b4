#pragma once
// Which front end a program entry plays in: the terminal it was started in;
// when it has none but a display (as when a file manager starts it), a
// window; what the environment variable CELLSHOW_FRONTEND says (terminal or
// window), or a command line's --window, before either. Without a terminal
// or a display the terminal is chosen, so that its one line says what is
// missing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellshow {

enum class FrontendKind : uint8_t { kTerminal, kWindow };

// What the choice looks at.
struct FrontendSurroundings {
  bool terminal = false;        // standard input and output are a terminal
  std::string display;          // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string asked;            // CELLSHOW_FRONTEND
};

// The surroundings of this process.
FrontendSurroundings ReadFrontendSurroundings();

struct FrontendChoice {
  FrontendKind kind = FrontendKind::kTerminal;
  // Set when CELLSHOW_FRONTEND names no front end; the choice is then void.
  std::string error;
};

// `window_asked`: the command line asked for the window.
FrontendChoice ChooseFrontend(const FrontendSurroundings& surroundings, bool window_asked = false);

}  // namespace cellshow
