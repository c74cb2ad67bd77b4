/*
 * Writes the closing text into a copy of the last state, leaving the caller's untouched, and words
 * the exit status for the title.
 */
#include "frontends/window/held_end.h"

#include <signal.h>

#include <string>

#include "frontends/window/teletype.h"
#include "platform/program_exit.h"

namespace cellshow::window {

PcState HeldPicture(const PcState& last, std::string_view stdout_text,
                    std::string_view report_text) {
  PcState held = last;
  WriteTeletype(held, stdout_text);
  if (!report_text.empty()) {
    // Below whatever the report left at the cursor.
    if (held.cursor_column > 1) WriteTeletype(held, "\r\n");
    WriteTeletype(held, report_text);
  }
  return held;
}

std::string EndedTitle(std::string_view title, int status) {
  std::string how;
  if (status == 0) {
    how = "ended";
  } else if (status == kCtrlBreakStatus) {
    how = "stopped by Ctrl-Break, status 255";
  } else if (status > 128 && status < 128 + NSIG) {
    // Shells report a death by signal as 128 plus its number: 139 gives "ended by signal 11,
    // status 139", while 128 itself gets the plain wording below.
    how = "ended by signal " + std::to_string(status - 128) + ", status " + std::to_string(status);
  } else {
    how = "ended with status " + std::to_string(status);
  }
  return std::string(title) + " - " + how + " (a key closes the window)";
}

}  // namespace cellshow::window
