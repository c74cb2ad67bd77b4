/*
 * Reads the system's clocks into plain 64-bit counts and keeps no state, so its functions may be
 * called in any order.
 */
#include "platform/host_time.h"

#include <time.h>

namespace cellshow {
namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kUsPerSecond = 1'000'000;

}  // namespace

uint64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t LocalTimeOfDayMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // At 01:02:03 this is 3723; the fraction of the second is added below, cut to whole
  // microseconds.
  const auto seconds =
      static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * kUsPerSecond + static_cast<uint64_t>(now.tv_nsec) / kNsPerUs;
}

}  // namespace cellshow
