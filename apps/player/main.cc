// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/version.h"
#include "frontends/terminal/terminal_frontend.h"
#include "navigation/program.h"

namespace {

// Kept in the program file for `cellshow --version`, which reads it there:
// the player never looks at its command line, so it cannot be asked.
[[gnu::used]] constexpr char kVersionTag[] = "cellshow-player version " CELLSHOW_VERSION "\n";
static_assert(std::string_view(kVersionTag).starts_with(cellshow::kPlayerVersionTag));

}  // namespace

int main() {
  std::string error;
  auto terminal = cellshow::TerminalFrontend::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "cellshow-player: %s\n", error.c_str());
    return 1;
  }
  const cellshow::Outcome outcome = cellshow::PlayInFrontend(*terminal);
  return cellshow::ReportOutcome(outcome, "cellshow-player");
}
