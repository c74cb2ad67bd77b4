#include "apps/cellshow/chosen_frontend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "authoring/base/tool_error.h"
#include "frontends/terminal/terminal_frontend.h"
#include "platform/frontend_choice.h"
#include "platform/program_exit.h"

namespace cellshow::tool {

void AddWindowFlag(CLI::App& app, bool& window) {
  app.add_flag("--window", window,
               "play in a window that shows the PC's own pixels instead of this terminal");
}

ChosenFrontend::ChosenFrontend(bool window_asked, const std::string& title) {
  const FrontendChoice choice = ChooseFrontend(ReadFrontendSurroundings(), window_asked);
  if (!choice.error.empty()) throw ToolError(choice.error);
  std::string error;
  if (choice.kind == FrontendKind::kTerminal) {
    frontend_ = TerminalFrontend::Open(&error);
    if (!frontend_) throw ToolError(error);
    return;
  }
  std::optional<WindowOptions> options = WindowOptionsFromEnvironment(&error);
  if (!options) throw ToolError(error);
  options->title = title;
  std::unique_ptr<WindowFrontend> window;
  try {
    window = WindowFrontend::Open(*options, &error);
  } catch (const std::bad_alloc&) {
    // As a run that ran out of memory ends.
    const Outcome end = OutOfMemoryOutcome();
    throw ProgramExit{end.status, end.stdout_text};
  }
  if (!window) throw ToolError(error);
  window_ = window.get();
  frontend_ = std::move(window);
}

bool ChosenFrontend::SharesStandardError() const {
  // The terminal front end draws on standard output.
  if (window_ != nullptr || isatty(STDERR_FILENO) == 0) return false;
  struct stat error {};
  struct stat output {};
  if (fstat(STDERR_FILENO, &error) != 0 || fstat(STDOUT_FILENO, &output) != 0) return true;
  return error.st_rdev == output.st_rdev;
}

int ChosenFrontend::End(const Outcome& outcome, const char* program) {
  if (window_ == nullptr) return ReportOutcome(outcome, program);
  // Whoever started a window may not be looking at it: a report's plain
  // words go to standard error as well.
  Outcome reported = outcome;
  reported.report_on_screen = false;
  const int status = ReportOutcome(reported, program);
  return window_->HoldLastPicture(outcome.stdout_text, outcome.report_text, status)
      .value_or(status);
}

}  // namespace cellshow::tool
