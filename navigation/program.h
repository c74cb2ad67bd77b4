#pragma once
// How a run of the player ends, whatever the front end: the one sequence that
// every program entry plays a presentation through.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_layer.h"
#include "platform/frontend.h"
#include "platform/program_exit.h"
#include "platform/screen_device.h"
#include "presentation/player.h"

namespace cellshow {

// The status of a run that failed in a way no presentation can cause (a
// fault of the program itself).
inline constexpr int kInternalFailureStatus = 70;

struct Outcome {
  int status = 0;
  // Due on standard output once the front end is finished: the platform's
  // fatal-error line.
  StopLine stdout_text;
  // What went wrong inside the program, for standard error; empty when
  // nothing did.
  std::string failure;
  // The last error report in plain words, for standard error unless the
  // screen standard error writes to shows it; empty when there was none.
  std::string report_text{};
  // The screen row (1-based) the report began on; 0 when not known.
  int report_row = 0;
  // The run ended for want of memory: what follows asks for none.
  bool out_of_memory = false;
  // The report is still on the screen once the front end has been given
  // back (false: a terminal too small for the picture showed a notice
  // instead, the report's row scrolled away, or a window nobody may be
  // looking at).
  bool report_on_screen = true;
  // The device the screen is on, when a file descriptor can write to it:
  // a report on that screen is written to standard error only when standard
  // error is somewhere else (a log file, a pipe).
  std::optional<ScreenDevice> screen{};
};

// The end of a run for want of memory, anywhere: the platform's heap
// overflow. Asks for no memory.
Outcome OutOfMemoryOutcome();

// What a run does with its player: Run, unless a tool asks for less (one
// page viewed) or for a start elsewhere (RunAtMenu).
using PlayerBody = std::function<void(Player&)>;

// Runs the player (through `body`, Run when empty) to its end: every way the
// run can end, short of a fault of the program, becomes a status and the text
// due on standard output. Presents the last picture before returning, with
// the palette set back when a report or a fatal stop ended a faded-out run.
Outcome PlayPresentation(Player& player, const PlayerBody& body = {});

// Takes from a front end that has been finished what became of the last
// picture: whether the report's row is still to be seen, and the device
// it is seen on.
void NoteWhatTheScreenKept(Outcome& outcome, const Frontend& frontend);

// Sets a fresh player up before it runs (cellshow play names its data file).
using PlayerSetUp = std::function<void(Player&)>;

// The whole run in a front end: a machine and a player on it, `set_up`, the run,
// every way it can end (a fault of the program included) turned into an
// outcome, and the front end finished before this returns.
Outcome PlayInFrontend(Frontend& frontend, const PlayerSetUp& set_up = {},
                       FileSystem& fs = PosixFileSystem(), const PlayerBody& body = {});

// Writes what an outcome leaves for the world (the failure on `err` as
// "program: failure", the report on `err` unless `err` is the screen that
// still shows it, the text due on `out`) and returns its exit status. Asks
// for no memory for the fatal-error line.
int ReportOutcome(const Outcome& outcome, std::string_view program, std::FILE* out = stdout,
                  std::FILE* err = stderr);

}  // namespace cellshow
