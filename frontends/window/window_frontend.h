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

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/window/window_options.h"
#include "platform/frontend.h"

namespace cellshow {

class WindowFrontend : public Frontend {
 public:
  // Opens the window. Null, with the reason in *error, when there is no
  // display or SDL cannot open a window on it; std::bad_alloc when memory
  // ran out on the way. Memory that runs out on the window's own thread
  // later ends the run as the player's own does (PlayPresentation).
  static std::unique_ptr<WindowFrontend> Open(const WindowOptions& options, std::string* error);

  // After the run, as the PC leaves its screen when a program ends: writes
  // the text the program leaves on standard output, then the report's plain
  // words (`report_text`), into the last picture as DOS would, says in the
  // title that the run ended with `status`, shows it until a key is pressed
  // or the window is closed, and closes the window. Returns at once when the
  // window is already closed. When a signal ended the wait, returns the
  // status it asks for.
  virtual std::optional<int> HoldLastPicture(std::string_view stdout_text,
                                             std::string_view report_text, int status) = 0;

  // Finish shows the last picture; the window stays open until
  // HoldLastPicture or the front end's end.
};

}  // namespace cellshow
