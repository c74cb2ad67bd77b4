// The one retrace clock of every front end: frames on the VGA's exact grid,
// counted in whole numbers, and a retrace wait that always moves on.

#include "platform/retrace_clock.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace cellshow {
namespace {

__extension__ typedef unsigned __int128 Wide;

// An independent reading of frame k's start: the first whole nanosecond at
// or after k x 900 x 449 / 28,322,000 s, worked out in 128 bits.
uint64_t ExactStartNs(uint64_t frame) {
  const Wide scaled = Wide{frame} * (900 * 449) * 1'000'000'000;
  return static_cast<uint64_t>((scaled + 28'322'000 - 1) / 28'322'000);
}

// A monotonic clock some hours after boot, so that sums are not all near 0.
constexpr uint64_t kStartNs = 19'876'543'210'987;
constexpr uint64_t kFramesAnHour = 252'311;  // the frames begun in an hour: 3600 x 70.0866
constexpr uint64_t kFrameNsLow = 14'268'060;  // a frame lasts 14,268,060.165 ns

// Frames at which a clock in double milliseconds, fed its own result, used
// to stop (floor(k x T / T) came out k - 1), and frames far into a run.
constexpr uint64_t kFrames[] = {0,         1,
                                2,         51,
                                95,        102,
                                183,       190,
                                366,       14'160,
                                14'161,    28'321,
                                28'322,    28'323,
                                kFramesAnHour, 24 * kFramesAnHour + 17,
                                uint64_t{1} << 31, (uint64_t{1} << 31) + 51,
                                uint64_t{1} << 32, (uint64_t{1} << 40) + 183};

TEST(RetraceClockTest, FramesBeginAtTheDotClocksExactTimesAndNeverDrift) {
  const RetraceClock clock(kStartNs);
  EXPECT_EQ(FrameStartNs(0), 0u);
  EXPECT_EQ(FrameStartNs(1), 14'268'061u);
  EXPECT_EQ(FrameStartNs(51), 727'671'069u);
  // 28,322 frames take exactly 404.1 s: 70.0863 frames a second, and a day
  // later the frames are still on the same grid.
  EXPECT_EQ(FrameStartNs(28'322), 404'100'000'000u);
  const uint64_t day = 70 * 86'400;
  EXPECT_EQ(clock.StartOf(day * 28'322) - kStartNs, 404'100'000'000u * day);
  for (const uint64_t frame : kFrames) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(FrameStartNs(frame), ExactStartNs(frame));
    EXPECT_EQ(clock.StartOf(frame), kStartNs + ExactStartNs(frame));
  }
}

TEST(RetraceClockTest, EachFrameIsShownFromItsStartToTheNextOnesAndARetraceWaitMovesOn) {
  const RetraceClock clock(kStartNs);
  for (const uint64_t frame : kFrames) {
    SCOPED_TRACE(frame);
    const uint64_t start = clock.StartOf(frame);
    const uint64_t next = clock.StartOf(frame + 1);
    const uint64_t length = next - start;
    EXPECT_TRUE(length == kFrameNsLow || length == kFrameNsLow + 1) << length;
    EXPECT_EQ(clock.FrameAt(start), frame);
    EXPECT_EQ(clock.FrameAt(next - 1), frame);
    EXPECT_EQ(clock.FrameAt(next), frame + 1);
    if (frame > 0) {
      EXPECT_EQ(clock.FrameAt(start - 1), frame - 1);
    }
    // A wait made on a frame's start waits for the next one; one made just
    // before it, for that start.
    EXPECT_EQ(clock.NextRetrace(start), next);
    EXPECT_EQ(clock.NextRetrace(next - 1), next);
    if (frame > 0) {
      EXPECT_EQ(clock.NextRetrace(start - 1), start);
    }
  }
}

TEST(RetraceClockTest, BeforeTheStartCountsAsTheStart) {
  const RetraceClock clock(kStartNs);
  for (const uint64_t now : {uint64_t{0}, kStartNs - 5, kStartNs}) {
    SCOPED_TRACE(now);
    EXPECT_EQ(clock.FrameAt(now), 0u);
    EXPECT_EQ(clock.NextRetrace(now), kStartNs + 14'268'061);
  }
}

// A player that waits for retrace after retrace feeds each wait's end into
// the next, as the web player's own clock does: every wait ends one frame
// later, whatever the frame number, and never where it began.
TEST(RetraceClockTest, RetracesWaitedForEndToEndNeverStall) {
  const RetraceClock clock(kStartNs);
  for (const uint64_t first : {uint64_t{0}, kFramesAnHour, uint64_t{1} << 31}) {
    SCOPED_TRACE(first);
    uint64_t at_ns = clock.StartOf(first);
    for (uint64_t frame = first + 1; frame <= first + 20'000; ++frame) {
      const uint64_t next_ns = clock.NextRetrace(at_ns);
      ASSERT_GT(next_ns, at_ns) << "stalled in frame " << frame;
      ASSERT_EQ(next_ns, clock.StartOf(frame)) << "skipped or repeated frame " << frame;
      ASSERT_EQ(clock.FrameAt(next_ns), frame);
      at_ns = next_ns;
    }
  }
}

}  // namespace
}  // namespace cellshow
