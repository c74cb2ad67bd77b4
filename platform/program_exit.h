#pragma once
// The one way the player ends before its natural end: an exception that only
// the program entries (and tests) catch. Throwing instead of exiting lets files
// close and the front end restore the terminal on the way out.

#include <string>

namespace cellshow {

// The status after Ctrl-Break, as DOS gives it.
inline constexpr int kCtrlBreakStatus = 255;

struct ProgramExit {
  int status = 0;
  // Printed on standard output once the terminal has been given back (the
  // platform's fatal-error line goes here); empty for a plain end.
  std::string stdout_text;
};

[[noreturn]] inline void EndProgram(int status) { throw ProgramExit{status, {}}; }

}  // namespace cellshow
