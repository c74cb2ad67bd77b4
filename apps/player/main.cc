// cellshow-player: plays the presentation whose data file the trailer at the
// end of this program file names. The command line is ignored.

#include <cstdio>
#include <exception>
#include <string>

#include "navigation/program.h"
#include "frontends/terminal/terminal_frontend.h"
#include "platform/virtual_pc.h"
#include "presentation/player.h"

namespace {

// The status of a run that failed in a way no presentation can cause.
constexpr int kInternalFailure = 70;

}  // namespace

int main() {
  std::string error;
  auto terminal = cellshow::TerminalFrontend::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "cellshow-player: %s\n", error.c_str());
    return 1;
  }
  cellshow::Outcome outcome;
  std::string failure;
  {
    cellshow::VirtualPc pc(*terminal);
    cellshow::Player player(pc);
    try {
      outcome = cellshow::PlayPresentation(player);
    } catch (const std::exception& e) {
      failure = e.what();
      outcome = {kInternalFailure, {}};
    } catch (...) {
      failure = "stopped by an unexpected failure";
      outcome = {kInternalFailure, {}};
    }
    // Everything below goes to a terminal in its own mode again.
    terminal->Finish(pc);
  }
  if (!failure.empty()) std::fprintf(stderr, "cellshow-player: %s\n", failure.c_str());
  if (!outcome.stdout_text.empty()) {
    std::fwrite(outcome.stdout_text.data(), 1, outcome.stdout_text.size(), stdout);
  }
  return outcome.status;
}
