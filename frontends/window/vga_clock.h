#pragma once
// The frame clock of a VGA in text mode 3, which the window's retrace and
// blinking run on: a 28.322 MHz dot clock, 900 dots a line (80 cells of 9
// and the blanking), 449 lines a frame, so 70.086 frames a second. Frame k
// begins at exactly k x 900 x 449 / 28,322,000 s after the clock's start, so
// frames never drift, however late a wait wakes.

#include <chrono>
#include <cstdint>

namespace cellshow::window {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr uint64_t kDotClockHz = 28'322'000;
inline constexpr uint64_t kDotsPerFrame = 900 * 449;

class VgaClock {
 public:
  explicit VgaClock(SteadyTime start = std::chrono::steady_clock::now()) : start_(start) {}

  // The frame being shown at `now` (0 before the start).
  uint64_t FrameAt(SteadyTime now) const;
  // When frame `frame` begins: its vertical retrace.
  SteadyTime StartOf(uint64_t frame) const;
  // The start of the first frame after `now`: a retrace wait made on a
  // frame's start waits for the next one, as on the PC.
  SteadyTime NextRetrace(SteadyTime now) const { return StartOf(FrameAt(now) + 1); }

 private:
  SteadyTime start_;
};

}  // namespace cellshow::window
