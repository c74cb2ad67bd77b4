#include "navigation/program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "navigation/driver.h"
#include "platform/fatal_stop.h"
#include "platform/virtual_pc.h"
#include "presentation/palette.h"

namespace cellshow {
namespace {

// All of `text` to `file`, past its buffer, which may not have been
// allocated yet.
void WriteAll(std::FILE* file, std::string_view text) {
  std::fflush(file);
  const int fd = fileno(file);
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// The report stands on the screen that `err` writes to: written there again,
// it would only push the picture up.
bool ReportSeenOn(const Outcome& outcome, std::FILE* err) {
  if (!outcome.report_on_screen || !outcome.screen) return false;
  const auto device = DeviceOf(fileno(err));
  return device && SameDevice(*device, *outcome.screen);
}

}  // namespace

Outcome OutOfMemoryOutcome() {
  Outcome outcome;
  outcome.status = kHeapOverflowCode;
  outcome.stdout_text = FatalStopLine(kHeapOverflowCode, 0);
  outcome.out_of_memory = true;
  return outcome;
}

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
    outcome.report_text = exit.report_text;
    outcome.report_row = exit.report_row;
    if (exit.status == kHeapOverflowCode && !exit.stdout_text.empty()) outcome.out_of_memory = true;
  } catch (const std::bad_alloc&) {
    outcome = OutOfMemoryOutcome();
  }
  if (outcome.out_of_memory) return outcome;
  // The stop line is read below a picture in its real colours, not one
  // faded out to black.
  if (!outcome.stdout_text.empty()) UnfadeAtOnce(player);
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
  } catch (const std::bad_alloc&) {
    outcome = OutOfMemoryOutcome();
  } catch (const std::exception& e) {
    outcome = {kInternalFailureStatus, {}, e.what()};
  } catch (...) {
    outcome = {kInternalFailureStatus, {}, "stopped by an unexpected failure"};
  }
  // The player (and with it the data file) is gone; the front end gives the
  // world back before anything is printed into it.
  if (outcome.out_of_memory) {
    frontend.Abandon();
  } else {
    frontend.Finish(pc);
  }
  NoteWhatTheScreenKept(outcome, frontend);
  return outcome;
}

void NoteWhatTheScreenKept(Outcome& outcome, const Frontend& frontend) {
  // A report whose row is not known is taken to be at the top, the row a
  // terminal scrolls away first.
  outcome.report_on_screen = frontend.RowKept(std::max(outcome.report_row, 1));
  outcome.screen = frontend.ShownOn();
}

int ReportOutcome(const Outcome& outcome, std::string_view program, std::FILE* out,
                  std::FILE* err) {
  if (!outcome.failure.empty()) {
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 outcome.failure.c_str());
  }
  if (!outcome.report_text.empty() && !ReportSeenOn(outcome, err)) {
    std::fprintf(err, "%s\n", outcome.report_text.c_str());
    std::fflush(err);
  }
  if (!outcome.stdout_text.empty()) WriteAll(out, outcome.stdout_text);
  return outcome.status;
}

}  // namespace cellshow
