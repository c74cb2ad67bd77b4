#pragma once
// The front end that `cellshow play` and `cellshow view` play in: opened as
// cellshow-player opens its own (apps/shared/entry_frontend.h), or the
// window when --window asks; what cannot be opened is a ToolError.

#include <CLI/CLI.hpp>

#include <string>

#include "apps/shared/entry_frontend.h"
#include "navigation/program.h"
#include "platform/frontend.h"

namespace cellshow::tool {

// The words after "Exit status" in a playing subcommand's help.
inline constexpr const char* kFrontendHelp =
    "It plays in this terminal; with --window (or with no terminal but a display, or\n"
    "CELLSHOW_FRONTEND=window) in a window that shows the PC's own pixels, whose options\n"
    "CELLSHOW_WINDOW may hold (aspect, smooth, fullscreen, software). Alt+Enter toggles\n"
    "full screen; closing the window ends the run as Ctrl-C does (status 255). In a terminal\n"
    "that draws pictures (sixel or the kitty graphics protocol) the screen is the PC's own\n"
    "picture; CELLSHOW_TERMINAL=text keeps the text cells, =graphics (or --graphics) asks\n"
    "for the picture.";

// Adds --window to `app`.
void AddWindowFlag(CLI::App& app, bool& window);
// Adds --graphics to `app`, which excludes --window.
void AddGraphicsFlag(CLI::App& app, bool& graphics);

class ChosenFrontend {
 public:
  // Opens it; throws ToolError when it cannot be opened. `title` names the
  // window.
  ChosenFrontend(bool window_asked, const std::string& title, bool graphics_asked = false);

  Frontend& frontend() { return entry_.frontend(); }

  // Whether standard error is the terminal played on, where a line written
  // during the run would be drawn over the picture and misplace the cells
  // drawn after it.
  bool SharesStandardError() const;

  // Reports the outcome of the run (as ReportOutcome does) and, in a
  // window, shows the last picture until a key or the window's close.
  // Returns the exit status.
  int End(const Outcome& outcome, const char* program) { return entry_.End(outcome, program); }

 private:
  EntryFrontend entry_;
};

}  // namespace cellshow::tool
