#pragma once
// The window front end: the PC's screen as the VGA draws it (pixels/), in a
// window of its own (SDL2), at the largest whole scale that fits the display.
// The retrace and blinking run on the VGA's 70.086 Hz clock; the window is
// drawn by a thread of its own (display.h), so it blinks, redraws and takes
// keys however busy the player is, and the player's pace never depends on
// the display's refresh. Keys come as the PC's keyboard gives them
// (sdl_keys.h); Alt+Enter toggles full screen. Closing the window ends the
// run as Ctrl-Break does (status 255); SIGINT, SIGTERM and SIGHUP end it
// with 128 + the signal, as in a terminal.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/window/painter.h"
#include "frontends/window/window_layout.h"
#include "platform/frontend.h"

namespace cellshow {

struct WindowOptions {
  std::string title = "cellshow";
  window::LayoutOptions layout;
  bool full_screen = false;
  window::PainterKind painter = window::PainterKind::kAuto;
  // Called on the window's own thread after each picture sent to it (for
  // measurements); may be empty.
  std::function<void()> on_painted;
};

// The options that the words of `text` ask for, separated by commas or
// blanks: "aspect" (the 4:3 monitor's stretch), "smooth" (filtered scaling
// to the window's size), "fullscreen", "software" (no GPU). Null, with the
// word that is not one of them in *error, otherwise.
std::optional<WindowOptions> WindowOptionsFromWords(std::string_view text, std::string* error);
// The options that the environment variable CELLSHOW_WINDOW asks for; null,
// with a message that says what is wrong, when a word is not an option.
std::optional<WindowOptions> WindowOptionsFromEnvironment(std::string* error);

class WindowFrontend : public Frontend {
 public:
  // Opens the window. Null, with the reason in *error, when there is no
  // display or SDL cannot open a window on it.
  static std::unique_ptr<WindowFrontend> Open(const WindowOptions& options, std::string* error);

  // After the run, as the PC leaves its screen when a program ends: writes
  // the text the program leaves on standard output into the last picture as
  // DOS would, shows it until a key is pressed or the window is closed, and
  // closes the window. Returns at once when the window is already closed.
  // When a signal ended the wait, returns the status it asks for.
  virtual std::optional<int> HoldLastPicture(std::string_view stdout_text) = 0;

  // Finish shows the last picture; the window stays open until
  // HoldLastPicture or the front end's end.
};

}  // namespace cellshow
