/*
 * Computes 70 Hz tick times in whole nanoseconds, each directly from the epoch, and reads the
 * clock they are compared with.
 */
#include "frontends/terminal/frame_clock.h"

#include <time.h>

namespace cellshow::terminal {

uint64_t NextTickNs(uint64_t epoch_ns, uint64_t now_ns) {
  const uint64_t elapsed_ns = now_ns > epoch_ns ? now_ns - epoch_ns : 0;
  // Tick k lies at k / 70 s, rounded down to the nanosecond.
  const uint64_t ticks = elapsed_ns * kFramesPerSecond / kNanosecondsPerSecond;
  // At 14285714 ns elapsed, ticks is 0 but tick 1 rounds down to that same instant, so the loop
  // advances to tick 2.
  uint64_t next = ticks + 1;
  while (next * kNanosecondsPerSecond / kFramesPerSecond <= elapsed_ns) ++next;
  return epoch_ns + next * kNanosecondsPerSecond / kFramesPerSecond;
}

uint64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace cellshow::terminal
