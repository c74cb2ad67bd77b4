#include "navigation/program.h"

#include <new>

#include "navigation/driver.h"
#include "platform/fatal_stop.h"
#include "platform/program_exit.h"

namespace cellshow {

Outcome PlayPresentation(Player& player) {
  Outcome outcome;
  try {
    Run(player);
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

}  // namespace cellshow
