#pragma once
// What a window shows once its run has ended, while it waits for the key
// that closes it: the last picture with the program's last words written
// into it as DOS writes them (its standard output, then the report's plain
// words: a window started from a file manager has nobody reading standard
// error), and a title that says the run ended and how.

#include <string>
#include <string_view>

#include "platform/pc_state.h"

namespace cellshow::window {

// `last` with `stdout_text` and then, on a line of its own, `report_text`
// written at the cursor.
PcState HeldPicture(const PcState& last, std::string_view stdout_text,
                    std::string_view report_text);

// The window's title after a run that ended with `status`.
std::string EndedTitle(std::string_view title, int status);

}  // namespace cellshow::window
