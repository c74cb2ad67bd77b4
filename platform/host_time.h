#pragma once
// The host's two clocks, read the same way by every front end: a monotonic
// one that waits and frames are timed on, and the local time of day that the
// player's random generator is seeded from.

#include <cstdint>

namespace cellshow {

inline constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// CLOCK_MONOTONIC in nanoseconds (in a browser page, its performance clock).
uint64_t MonotonicNowNs();

// Microseconds since local midnight, as DOS's clock counts them.
uint64_t LocalTimeOfDayMicroseconds();

}  // namespace cellshow
