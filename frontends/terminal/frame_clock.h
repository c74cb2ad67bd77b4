#pragma once
// The 70 Hz frame clock that stands in for the vertical retrace: ticks at
// fixed multiples of 1/70 s from a start time, so frames do not drift however
// long the drawing between them takes.

#include <cstdint>

namespace cellshow::terminal {

inline constexpr uint64_t kFramesPerSecond = 70;
inline constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// The first tick strictly after `now_ns`, for a clock started at `epoch_ns`
// (now_ns before the epoch counts as the epoch). A call made on a tick waits
// for the next one, as a retrace wait made during a retrace does.
uint64_t NextTickNs(uint64_t epoch_ns, uint64_t now_ns);

// CLOCK_MONOTONIC in nanoseconds.
uint64_t MonotonicNowNs();

}  // namespace cellshow::terminal
