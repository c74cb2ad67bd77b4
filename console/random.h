#pragma once
// The console's random generator: a 32-bit linear congruential generator, so
// one seed always draws the same values (labels drawn within one clock tick get
// the same random colours).

#include <cstdint>

namespace cellshow {

class RandomGenerator {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  // A value in 0 .. range - 1; 0 for a range of 0.
  uint32_t Next(uint32_t range) {
    state_ = state_ * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(state_) * range) >> 32);
  }

 private:
  uint32_t state_ = 0;
};

}  // namespace cellshow
