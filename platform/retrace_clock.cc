#include "platform/retrace_clock.h"

namespace cellshow {
namespace {

// A frame lasts kDotsPerFrame / kDotClockHz s, which is exactly
// kFrameNsNumerator / kFrameNsDenominator ns in lowest terms:
// 202,050,000,000 / 14,161 ns, 14.268 ms. Splitting every product at these
// two numbers keeps it far from overflowing for any time a uint64_t holds.
constexpr uint64_t Gcd(uint64_t a, uint64_t b) { return b == 0 ? a : Gcd(b, a % b); }
constexpr uint64_t kFrameNsScaled = kDotsPerFrame * kNanosecondsPerSecond;
constexpr uint64_t kFrameNsNumerator = kFrameNsScaled / Gcd(kFrameNsScaled, kDotClockHz);
constexpr uint64_t kFrameNsDenominator = kDotClockHz / Gcd(kFrameNsScaled, kDotClockHz);
static_assert(kFrameNsNumerator == 202'050'000'000 && kFrameNsDenominator == 14'161);

}  // namespace

uint64_t FrameStartNs(uint64_t frame) {
  // ceil(frame x N / D), with frame = q x D + r: q x N + ceil(r x N / D).
  const uint64_t whole = frame / kFrameNsDenominator * kFrameNsNumerator;
  const uint64_t rest = frame % kFrameNsDenominator * kFrameNsNumerator;
  return whole + (rest + kFrameNsDenominator - 1) / kFrameNsDenominator;
}

uint64_t FrameAtNs(uint64_t elapsed_ns) {
  // A frame's start is the first whole nanosecond at or after its exact
  // start, so frame k has begun at t exactly when t x D >= k x N: the frame
  // is floor(t x D / N), with t = q x N + r: q x D + floor(r x D / N).
  return elapsed_ns / kFrameNsNumerator * kFrameNsDenominator +
         elapsed_ns % kFrameNsNumerator * kFrameNsDenominator / kFrameNsNumerator;
}

uint64_t RetraceClock::FrameAt(uint64_t now_ns) const {
  return now_ns <= start_ns_ ? 0 : FrameAtNs(now_ns - start_ns_);
}

}  // namespace cellshow
