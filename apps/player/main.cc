// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored. It plays in
// the terminal it was started in, or, started without one but with a display
// (from a file manager), in a window; CELLSHOW_FRONTEND=terminal|window
// chooses, and CELLSHOW_WINDOW holds the window's options.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "apps/shared/entry_frontend.h"
#include "navigation/program.h"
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

// Kept in the program file for `cellshow --version`, which reads it there:
// the player never looks at its command line, so it cannot be asked.
[[gnu::used]] constexpr char kVersionTag[] = "cellshow-player version " CELLSHOW_VERSION "\n";
static_assert(std::string_view(kVersionTag).starts_with(cellshow::kPlayerVersionTag));

}  // namespace

int main() {
  cellshow::EntryFrontend entry(/*window_asked=*/false, WindowTitle());
  if (entry.out_of_memory()) {
    return cellshow::ReportOutcome(cellshow::OutOfMemoryOutcome(), kProgram);
  }
  if (!entry.opened()) return Refuse(entry.error());
  return entry.End(cellshow::PlayInFrontend(entry.frontend()), kProgram);
}
