// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored. It plays in
// the terminal it was started in, or, started without one but with a display
// (from a file manager), in a window; CELLSHOW_FRONTEND=terminal|window
// chooses, and CELLSHOW_WINDOW holds the window's options.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/terminal/terminal_frontend.h"
#include "frontends/window/window_frontend.h"
#include "navigation/program.h"
#include "platform/frontend_choice.h"
#include "platform/os_program_path.h"
#include "platform/version.h"

namespace {

constexpr const char* kProgram = "cellshow-player";

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", kProgram, reason.c_str());
  return 1;
}

// The window is named after the program file, which a presentation ships
// under its own name.
std::string WindowTitle() {
  const std::optional<std::filesystem::path> self = cellshow::ProgramFilePath();
  return !self || self->filename().empty() ? kProgram : self->filename().string();
}

int PlayInWindow() {
  std::string error;
  auto options = cellshow::WindowOptionsFromEnvironment(&error);
  if (!options) return Refuse(error);
  options->title = WindowTitle();
  std::unique_ptr<cellshow::WindowFrontend> window;
  try {
    window = cellshow::WindowFrontend::Open(*options, &error);
  } catch (const std::bad_alloc&) {
    return cellshow::ReportOutcome(cellshow::OutOfMemoryOutcome(), kProgram);
  }
  if (!window) return Refuse(error);
  cellshow::Outcome outcome = cellshow::PlayInFrontend(*window);
  // Whoever started a window may not be looking at it: a report's plain
  // words go to standard error as well.
  outcome.report_on_screen = false;
  const int status = cellshow::ReportOutcome(outcome, kProgram);
  return window->HoldLastPicture(outcome.stdout_text, outcome.report_text, status)
      .value_or(status);
}

// Kept in the program file for `cellshow --version`, which reads it there:
// the player never looks at its command line, so it cannot be asked.
[[gnu::used]] constexpr char kVersionTag[] = "cellshow-player version " CELLSHOW_VERSION "\n";
static_assert(std::string_view(kVersionTag).starts_with(cellshow::kPlayerVersionTag));

}  // namespace

int main() {
  const cellshow::FrontendChoice choice =
      cellshow::ChooseFrontend(cellshow::ReadFrontendSurroundings());
  if (!choice.error.empty()) return Refuse(choice.error);
  if (choice.kind == cellshow::FrontendKind::kWindow) return PlayInWindow();
  std::string error;
  auto terminal = cellshow::TerminalFrontend::Open(&error);
  if (!terminal) return Refuse(error);
  const cellshow::Outcome outcome = cellshow::PlayInFrontend(*terminal);
  return cellshow::ReportOutcome(outcome, kProgram);
}
