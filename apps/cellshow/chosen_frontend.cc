/*
 * Opens the front end a playing subcommand draws in and turns a failed opening into an exception,
 * so a constructed object has an open front end. The flag helpers register the options that choose
 * it.
 */
#include "apps/cellshow/chosen_frontend.h"

#include <sys/stat.h>
#include <unistd.h>

#include "authoring/base/tool_error.h"
#include "platform/program_exit.h"

namespace cellshow::tool {

void AddWindowFlag(CLI::App& app, bool& window) {
  app.add_flag("--window", window,
               "play in a window that shows the PC's own pixels instead of this terminal");
}

void AddGraphicsFlag(CLI::App& app, bool& graphics) {
  CLI::Option* flag = app.add_flag(
      "--graphics", graphics,
      "draw the PC's own pixels in this terminal (sixel or the kitty graphics protocol)");
  // The exclusion is set only if --window is already registered, so AddWindowFlag must be called
  // first.
  if (CLI::Option* window = app.get_option_no_throw("--window")) flag->excludes(window);
}

ChosenFrontend::ChosenFrontend(bool window_asked, const std::string& title, bool graphics_asked)
    : entry_(window_asked, title, graphics_asked) {
  // Memory is tested before opened(), so that running out of it ends with its own status and not
  // as a ToolError.
  if (entry_.out_of_memory()) {
    // As a run that ran out of memory ends.
    const Outcome end = OutOfMemoryOutcome();
    throw ProgramExit{end.status, end.stdout_text};
  }
  if (!entry_.opened()) throw ToolError(entry_.error());
}

bool ChosenFrontend::SharesStandardError() const {
  // The terminal front end draws on standard output.
  if (entry_.is_window() || isatty(STDERR_FILENO) == 0) return false;
  struct stat error {};
  struct stat output {};
  // When either stream cannot be examined, sharing is assumed, which holds messages back from the
  // picture.
  if (fstat(STDERR_FILENO, &error) != 0 || fstat(STDOUT_FILENO, &output) != 0) return true;
  return error.st_rdev == output.st_rdev;
}

}  // namespace cellshow::tool
