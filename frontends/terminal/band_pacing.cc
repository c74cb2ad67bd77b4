/*
 * Decides from the times it is told whether a frame goes or waits; only a flag is held here, so
 * the caller keeps the frame itself.
 */
#include "frontends/terminal/band_pacing.h"

#include "platform/retrace_clock.h"

namespace cellshow::terminal {

bool BandPacing::Offer(uint64_t now_ns) {
  if (held_) ++dropped_;  // overtaken, whether this one goes or waits
  if (now_ns >= free_ns_) {
    held_ = false;
    return true;
  }
  held_ = true;
  return false;
}

std::optional<uint64_t> BandPacing::HeldUntilNs() const {
  if (!held_) return std::nullopt;
  return free_ns_;
}

bool BandPacing::TakeHeld(uint64_t now_ns) {
  if (!held_ || now_ns < free_ns_) return false;
  held_ = false;
  return true;
}

void BandPacing::Written(uint64_t start_ns, uint64_t end_ns) {
  const uint64_t took_ns = end_ns > start_ns ? end_ns - start_ns : 0;
  const uint64_t retrace_ns = FrameStartNs(1);
  // With a 14 ms retrace, a 50 ms write would hold frames until 36 ms after end_ns.
  free_ns_ = end_ns + (took_ns > retrace_ns ? took_ns - retrace_ns : 0);
  held_ = false;
}

}  // namespace cellshow::terminal
