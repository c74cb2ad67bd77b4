#pragma once
// The one frame clock of every front end: the vertical retrace of a VGA in
// text mode 3. A 28.322 MHz dot clock, 900 dots a line (80 cells of 9 and
// the blanking) and 449 lines a frame make 70.086 frames a second; frame k
// begins exactly k x 900 x 449 / 28,322,000 s after the clock's start.
//
// Everything is counted in whole nanoseconds and whole frames, from the
// start: a frame's start is worked out from its number, never from the last
// start, so nothing rounds into itself, frames never drift however late a
// wait wakes, and the next retrace is always strictly later than now.

#include <cstdint>

#include "platform/host_time.h"

namespace cellshow {

inline constexpr uint64_t kDotClockHz = 28'322'000;
inline constexpr uint64_t kDotsPerFrame = 900 * 449;

// When frame `frame` begins, in ns after the clock's start: the first whole
// nanosecond at or after its exact start (frame 0 at 0).
uint64_t FrameStartNs(uint64_t frame);
// The frame being shown `elapsed_ns` after the start: the last one whose
// start is not later.
uint64_t FrameAtNs(uint64_t elapsed_ns);

// The retrace clock of one run, on a host's monotonic nanoseconds.
class RetraceClock {
 public:
  explicit RetraceClock(uint64_t start_ns) : start_ns_(start_ns) {}

  uint64_t start_ns() const { return start_ns_; }
  // The frame being shown at `now_ns` (0 before the start).
  uint64_t FrameAt(uint64_t now_ns) const;
  // When frame `frame` begins: its vertical retrace.
  uint64_t StartOf(uint64_t frame) const { return start_ns_ + FrameStartNs(frame); }
  // The start of the first frame after `now_ns`: a retrace wait made on a
  // frame's start waits for the next one, as on the PC.
  uint64_t NextRetrace(uint64_t now_ns) const { return StartOf(FrameAt(now_ns) + 1); }

 private:
  uint64_t start_ns_;
};

}  // namespace cellshow
