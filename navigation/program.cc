#include "navigation/program.h"

#include <exception>
#include <new>

#include "navigation/driver.h"
#include "platform/fatal_stop.h"
#include "platform/program_exit.h"
#include "platform/virtual_pc.h"

namespace cellshow {

Outcome PlayPresentation(Player& player, const PlayerBody& body) {
  Outcome outcome;
  try {
    if (body) {
      body(player);
    } else {
      Run(player);
    }
  } catch (const ProgramExit& exit) {
    outcome.status = exit.status;
    outcome.stdout_text = exit.stdout_text;
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere is the platform's heap overflow.
    outcome.status = kHeapOverflowCode;
    outcome.stdout_text = FatalStopLine(kHeapOverflowCode, 0);
  }
  player.pc.Present();
  return outcome;
}

Outcome PlayInFrontend(Frontend& frontend, const PlayerSetUp& set_up, FileSystem& fs,
                       const PlayerBody& body) {
  Outcome outcome;
  VirtualPc pc(frontend);
  try {
    Player player(pc, fs);
    if (set_up) set_up(player);
    outcome = PlayPresentation(player, body);
  } catch (const std::exception& e) {
    outcome = {kInternalFailureStatus, {}, e.what()};
  } catch (...) {
    outcome = {kInternalFailureStatus, {}, "stopped by an unexpected failure"};
  }
  // The player (and with it the data file) is gone; the front end gives the
  // world back before anything is printed into it.
  frontend.Finish(pc);
  return outcome;
}

int ReportOutcome(const Outcome& outcome, std::string_view program, std::FILE* out,
                  std::FILE* err) {
  if (!outcome.failure.empty()) {
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 outcome.failure.c_str());
  }
  if (!outcome.stdout_text.empty()) {
    std::fwrite(outcome.stdout_text.data(), 1, outcome.stdout_text.size(), out);
    std::fflush(out);
  }
  return outcome.status;
}

}  // namespace cellshow
