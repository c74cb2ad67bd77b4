#include "frontends/window/vga_clock.h"

namespace cellshow::window {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
// Frames whose start is a whole number of nanoseconds: 28,322 frames last
// exactly 404,100,000,000 ns. Splitting at that period keeps the products
// far from overflowing for any run length.
constexpr uint64_t kPeriodFrames = kDotClockHz / 1000;
constexpr uint64_t kPeriodNs = kDotsPerFrame * (kNsPerSecond / 1000);

uint64_t FrameStartNs(uint64_t frame) {
  return frame / kPeriodFrames * kPeriodNs + frame % kPeriodFrames * kPeriodNs / kPeriodFrames;
}

}  // namespace

uint64_t VgaClock::FrameAt(SteadyTime now) const {
  if (now <= start_) return 0;
  const auto elapsed_ns = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_).count());
  uint64_t frame =
      elapsed_ns / kPeriodNs * kPeriodFrames + elapsed_ns % kPeriodNs * kPeriodFrames / kPeriodNs;
  // The division above rounds down; a frame that begins within the last
  // nanosecond of rounding is settled against its exact start.
  while (FrameStartNs(frame + 1) <= elapsed_ns) ++frame;
  while (frame > 0 && FrameStartNs(frame) > elapsed_ns) --frame;
  return frame;
}

SteadyTime VgaClock::StartOf(uint64_t frame) const {
  return start_ + std::chrono::nanoseconds(static_cast<int64_t>(FrameStartNs(frame)));
}

}  // namespace cellshow::window
