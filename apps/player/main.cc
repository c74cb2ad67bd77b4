// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored.

#include <cstdio>
#include <string>

#include "frontends/terminal/terminal_frontend.h"
#include "navigation/program.h"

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
