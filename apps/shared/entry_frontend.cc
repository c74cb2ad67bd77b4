/*
 * Opens the terminal or window front end for a program entry and later turns the run's outcome
 * into an exit status. When opening fails, frontend_ stays null, with the reason in error_ or
 * out_of_memory_ set.
 */
#include "apps/shared/entry_frontend.h"

#include <new>
#include <optional>

#include "frontends/terminal/terminal_frontend.h"
#include "platform/frontend_choice.h"

namespace cellshow {

EntryFrontend::EntryFrontend(bool window_asked, const std::string& title, bool graphics_asked) {
  const FrontendChoice choice = ChooseFrontend(ReadFrontendSurroundings(), window_asked);
  if (!choice.error.empty()) {
    error_ = choice.error;
    return;
  }
  if (choice.kind == FrontendKind::kWindow) {
    OpenWindow(title);
    return;
  }
  frontend_ = TerminalFrontend::Open(&error_, graphics_asked);
}

void EntryFrontend::OpenWindow(const std::string& title) {
  std::optional<WindowOptions> options = WindowOptionsFromEnvironment(&error_);
  if (!options) return;
  options->title = title;
  std::unique_ptr<WindowFrontend> window;
  try {
    window = WindowFrontend::Open(*options, &error_);
  } catch (const std::bad_alloc&) {
    out_of_memory_ = true;
    // Memory running out is told by the flag alone, so any text written before the throw is
    // dropped.
    error_.clear();
    return;
  }
  if (!window) return;
  // Taken before the move empties `window`; frontend_ owns the object.
  window_ = window.get();
  frontend_ = std::move(window);
}

int EntryFrontend::End(const Outcome& outcome, const char* program) {
  if (window_ == nullptr) return ReportOutcome(outcome, program);
  // Whoever started a window may not be looking at it: a report's plain
  // words go to standard error as well.
  Outcome reported = outcome;
  reported.report_on_screen = false;
  const int status = ReportOutcome(reported, program);
  // Gets the original texts; a value it returns replaces the reported status.
  return window_->HoldLastPicture(outcome.stdout_text, outcome.report_text, status)
      .value_or(status);
}

}  // namespace cellshow
