#pragma once
// The front end a program entry plays in, opened and ended the same way by
// cellshow-player and by `cellshow play` and `view`: the one ChooseFrontend
// picks (platform/frontend_choice.h), a window with the options of
// CELLSHOW_WINDOW and a title of the entry's, and, at the end, the outcome
// reported and a window's last picture held until a key or its close.

#include <memory>
#include <string>

#include "frontends/window/window_frontend.h"
#include "navigation/program.h"
#include "platform/frontend.h"

namespace cellshow {

class EntryFrontend {
 public:
  // Opens it; see opened(). `window_asked`: the command line asked for the
  // window; `graphics_asked`: for the PC's picture in the terminal. `title`
  // names the window.
  EntryFrontend(bool window_asked, const std::string& title, bool graphics_asked = false);

  bool opened() const { return frontend_ != nullptr; }
  // Why it was not opened, in plain words (empty when memory ran out).
  const std::string& error() const { return error_; }
  // Opening the window ran out of memory: the entry ends as a run does
  // that runs out (OutOfMemoryOutcome).
  bool out_of_memory() const { return out_of_memory_; }
  bool is_window() const { return window_ != nullptr; }

  // Only when opened.
  Frontend& frontend() { return *frontend_; }

  // Reports the outcome of the run (as ReportOutcome does) and, in a
  // window, shows the last picture until a key or the window's close.
  // Returns the exit status.
  int End(const Outcome& outcome, const char* program);

 private:
  void OpenWindow(const std::string& title);

  std::unique_ptr<Frontend> frontend_;
  WindowFrontend* window_ = nullptr;  // the same front end, when it is the window
  std::string error_;
  bool out_of_memory_ = false;
};

}  // namespace cellshow
