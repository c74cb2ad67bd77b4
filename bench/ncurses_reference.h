#pragma once
// The reference renderer: the same frames drawn with ncursesw into a
// pseudo-terminal that says it is xterm-256color, counting the bytes that
// come out of the other end.

#include <cstddef>
#include <vector>

#include "platform/scripted_frontend.h"

namespace cellshow::bench {

// Bytes ncurses sent for each frame after the first (the first is drawn and
// not counted).
std::vector<size_t> NcursesBytesPerFrame(const std::vector<RecordedFrame>& frames);

}  // namespace cellshow::bench
