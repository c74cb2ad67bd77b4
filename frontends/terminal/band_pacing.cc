#include "frontends/terminal/band_pacing.h"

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

void BandPacing::Written(uint64_t start_ns, uint64_t end_ns) {
  const uint64_t took_ns = end_ns > start_ns ? end_ns - start_ns : 0;
  free_ns_ = end_ns + took_ns;
  held_ = false;
}

}  // namespace cellshow::terminal
