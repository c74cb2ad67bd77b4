// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored.

#include <cstdio>
#include <exception>
#include <string>

#include "navigation/program.h"
#include "platform/terminal/terminal_frontend.h"
#include "platform/virtual_pc.h"
#include "presentation/player.h"

int main() {
  std::string error;
  auto terminal = cellshow::TerminalFrontend::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "cellshow-player: %s\n", error.c_str());
    return 1;
  }
  cellshow::Outcome outcome;
  {
    cellshow::VirtualPc pc(*terminal);
    cellshow::Player player(pc);
    try {
      outcome = cellshow::PlayPresentation(player);
    } catch (const std::exception& e) {
      terminal->Finish(pc);
      std::fprintf(stderr, "cellshow-player: %s\n", e.what());
      return 70;
    }
    terminal->Finish(pc);
  }
  if (!outcome.stdout_text.empty()) {
    std::fwrite(outcome.stdout_text.data(), 1, outcome.stdout_text.size(), stdout);
  }
  return outcome.status;
}
