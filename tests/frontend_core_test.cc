// The front-end core's waits over a port with virtual time: when each wait
// ends, what it asked the port to wait for, which frames it showed, how keys
// move into the PC's buffer, and when a player with nothing to do sleeps
// with no deadline at all. Both policies in use are run through the same
// table: the terminal's and the window's, and the page's.

#include "platform/frontend_core.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/web/page_port.h"
#include "platform/frontend.h"
#include "platform/retrace_clock.h"
#include "platform/virtual_pc.h"
#include "tests/support/core_frontend.h"

namespace cellshow {
namespace {

constexpr uint64_t kStartNs = 1'000'000'000;
constexpr uint64_t kMs = 1'000'000;

// A wait with no deadline and nothing to come: the port would sleep until
// a key that never comes.
struct SleptForever : std::runtime_error {
  SleptForever() : std::runtime_error("slept with no deadline") {}
};

struct Arrival {
  uint64_t at_ns;
  PcKeyBytes key;
};

class FakePort final : public FrontendPort {
 public:
  void Show(const VirtualPc& pc, uint64_t frame) override {
    shows.push_back({now_ns, frame, pc.CharAt(1, 1)});
  }
  InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                       ArrivedKeys& arrived) override {
    const uint64_t before = arrived.arrivals();
    Take(arrived);
    if (arrived.arrivals() != before) return InputWake::kInput;
    if (deadline_ns && now_ns >= *deadline_ns) return InputWake::kDeadline;
    std::optional<uint64_t> wake_ns = deadline_ns;
    // A retrace or a delay may sleep through keys, as the page does.
    if (!arrivals.empty() && (for_key || !deadline_ns)) wake_ns = std::min(wake_ns.value_or(UINT64_MAX), arrivals.front().at_ns);
    if (!wake_ns) throw SleptForever();
    waits.push_back(deadline_ns);
    now_ns = std::max(now_ns, *wake_ns) + late_ns;
    Take(arrived);
    return arrived.arrivals() != before ? InputWake::kInput : InputWake::kDeadline;
  }
  uint64_t NowNs() override { return now_ns; }
  std::optional<uint64_t> IdleDeadlineNs(const PcState& state, const RetraceClock& clock) override {
    if (!blink_deadline) return std::nullopt;
    (void)state;
    return clock.StartOf(clock.FrameAt(now_ns) + 8);
  }

  void Take(ArrivedKeys& arrived) {
    while (!arrivals.empty() && arrivals.front().at_ns <= now_ns) {
      arrived.Add(arrivals.front().key);
      arrivals.erase(arrivals.begin());
    }
  }

  struct Shown {
    uint64_t at_ns;
    uint64_t frame;
    uint8_t top_left;
  };
  uint64_t now_ns = kStartNs;
  // How late every sleep wakes, as a busy host's timers do.
  uint64_t late_ns = 0;
  bool blink_deadline = false;
  std::vector<Arrival> arrivals;
  std::vector<std::optional<uint64_t>> waits;  // each sleep's deadline
  std::vector<Shown> shows;
};

using testing_support::CoreFrontend;

struct Policy {
  const char* name;
  WaitPolicy policy;
};

class FrontendCoreTest : public testing::TestWithParam<Policy> {
 protected:
  FrontendCoreTest() : frontend_(port_, GetParam().policy), pc_(frontend_) {}
  uint64_t KeyTestWait() const { return GetParam().policy.key_test_wait_ns; }

  FakePort port_;
  CoreFrontend frontend_;
  VirtualPc pc_;
};

TEST_P(FrontendCoreTest, RetracesEndOnFrameStartsAndShowThatFrame) {
  // Retraces one after the other (a wait begun on a frame's start waits for
  // the next), and after delays that end part way through a frame.
  const RetraceClock clock(kStartNs);
  const uint32_t delays_us[] = {0, 0, 0, 5000, 71'000, 14'268, 1};
  uint64_t last_frame = 0;
  for (const uint32_t delay_us : delays_us) {
    pc_.WaitMicroseconds(delay_us);
    const uint64_t want = clock.FrameAt(port_.now_ns) + 1;
    pc_.WaitRetrace();
    EXPECT_EQ(port_.now_ns, clock.StartOf(want)) << delay_us;
    EXPECT_EQ(port_.shows.back().frame, want) << delay_us;
    EXPECT_EQ(port_.shows.back().at_ns, port_.now_ns);
    EXPECT_GT(want, last_frame);
    last_frame = want;
  }
  EXPECT_EQ(last_frame, 11u);  // 3 + 5 ms + 71 ms + a frame + 1 us: frames 1-3, 4, 9, 10, 11
}

TEST_P(FrontendCoreTest, LateTimersAreMadeUpWithinTheLagLimitOnly) {
  // Every sleep wakes 2 ms late. Timed from now (no lag allowed), each
  // delay of 10 ms ends 12 ms after the last; timed from the player's own
  // clock, the next delay is shorter, so the pace stays 10 ms.
  port_.late_ns = 2 * kMs;
  std::vector<uint64_t> ends;
  for (int i = 0; i < 3; ++i) {
    pc_.WaitMicroseconds(10'000);
    ends.push_back(port_.now_ns - kStartNs);
  }
  if (GetParam().policy.max_lag_ns == 0) {
    EXPECT_EQ(ends, (std::vector<uint64_t>{12 * kMs, 24 * kMs, 36 * kMs}));
  } else {
    EXPECT_EQ(ends, (std::vector<uint64_t>{12 * kMs, 22 * kMs, 32 * kMs}));
  }
  // A delay of nothing gives nothing away.
  const size_t sleeps = port_.waits.size();
  pc_.WaitMicroseconds(0);
  EXPECT_EQ(port_.waits.size(), sleeps);
  // Time lost beyond the limit is not made up: a whole second away, at
  // most the lag limit's frames go by without a wait, then retraces keep
  // the display's pace again.
  port_.late_ns = 0;
  port_.now_ns += kNanosecondsPerSecond;
  const uint64_t before = port_.now_ns;
  uint64_t at_once = 0;
  for (; at_once < 100; ++at_once) {
    pc_.WaitRetrace();
    if (port_.now_ns > before) break;
  }
  const uint64_t lag_frames = FrameAtNs(GetParam().policy.max_lag_ns);
  EXPECT_LE(at_once, lag_frames);
  if (lag_frames > 0) {
    EXPECT_GE(at_once + 1, lag_frames);
  }
  EXPECT_LE(port_.now_ns, before + FrameStartNs(1));
}

TEST_P(FrontendCoreTest, AKeyTestWaitsBrieflyThenSleepsUntilAKey) {
  // The first key test after other work waits the policy's short time.
  pc_.WaitRetrace();
  const uint64_t after_retrace = port_.now_ns;
  port_.waits.clear();
  EXPECT_FALSE(pc_.KeyWaiting());
  if (KeyTestWait() > 0) {
    ASSERT_EQ(port_.waits.size(), 1u);
    EXPECT_EQ(port_.waits[0], after_retrace + KeyTestWait());
  } else {
    EXPECT_TRUE(port_.waits.empty());
  }
  // The second, with nothing in between, sleeps with no deadline.
  EXPECT_THROW(pc_.KeyWaiting(), SleptForever);
  // A key that comes ends that sleep, and is there at once.
  port_.arrivals.push_back({port_.now_ns + 500 * kMs, PcKeyBytes::Character('k')});
  EXPECT_TRUE(pc_.KeyWaiting());
  EXPECT_EQ(port_.now_ns, after_retrace + KeyTestWait() + 500 * kMs);
  EXPECT_EQ(pc_.ReadKey(), 'k');
}

TEST_P(FrontendCoreTest, DrawingBetweenKeyTestsIsNoIdleLoop) {
  EXPECT_FALSE(pc_.KeyWaiting());
  pc_.Text()[0] = 'x';
  const uint64_t before = port_.now_ns;
  EXPECT_FALSE(pc_.KeyWaiting());  // no sleep without a deadline
  EXPECT_EQ(port_.now_ns, before + KeyTestWait());
  EXPECT_EQ(port_.shows.back().top_left, 'x');
}

TEST_P(FrontendCoreTest, AnIdleSleepEndsAtThePortsOwnDeadline) {
  port_.blink_deadline = true;
  EXPECT_FALSE(pc_.KeyWaiting());
  const uint64_t frame = RetraceClock(kStartNs).FrameAt(port_.now_ns);
  EXPECT_FALSE(pc_.KeyWaiting());
  EXPECT_EQ(port_.now_ns, kStartNs + FrameStartNs(frame + 8));
  // It shows the frame it woke for.
  EXPECT_EQ(port_.shows.back().frame, frame + 8);
}

TEST_P(FrontendCoreTest, AReleaseLastsAFrameOrUntilAKey) {
  pc_.WaitRetrace();
  const uint64_t from = port_.now_ns;
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(port_.now_ns, from + FrameStartNs(1));
  // After a release with nothing in between, it sleeps until a key.
  port_.arrivals.push_back({port_.now_ns + 3 * kMs, PcKeyBytes::Character('r')});
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(port_.now_ns, from + FrameStartNs(1) + 3 * kMs);
  EXPECT_TRUE(pc_.KeyWaiting());
  EXPECT_EQ(pc_.ReadKey(), 'r');
  // A key that comes during a release ends it there.
  pc_.WaitRetrace();
  const uint64_t again = port_.now_ns;
  port_.arrivals.push_back({again + 1 * kMs, PcKeyBytes::Character('s')});
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(port_.now_ns, again + 1 * kMs);
}

TEST_P(FrontendCoreTest, KeysMoveIntoTheBufferOneAtATimeAndCtrlBreakAtOnce) {
  port_.arrivals = {{kStartNs, PcKeyBytes::Character('a')},
                    {kStartNs, PcKeyBytes::Extended(0x48)},
                    {kStartNs, PcKeyBytes::Character('b')}};
  // Keys typed ahead wait their turn while the player is busy.
  pc_.WaitRetrace();
  pc_.WaitRetrace();
  std::vector<uint8_t> read;
  while (pc_.KeyWaiting()) {
    read.push_back(pc_.ReadKey());
    if (read.size() == 1) {
      // Only the first key is in the buffer at a time; the rest are not.
      EXPECT_TRUE(pc_.KeyBufferEmpty());
    }
  }
  EXPECT_EQ(read, (std::vector<uint8_t>{'a', 0, 0x48, 'b'}));
  // Ctrl-Break does not queue behind a key the player has not read.
  port_.arrivals = {{port_.now_ns, PcKeyBytes::Character('z')},
                    {port_.now_ns, PcKeyBytes::CtrlBreak()}};
  pc_.WaitRetrace();
  EXPECT_TRUE(pc_.CtrlBreakPending());
}

TEST_P(FrontendCoreTest, AKeyWaitSleepsUntilTheKeyAndShowsFirst) {
  pc_.Text()[0] = 'w';
  port_.arrivals.push_back({kStartNs + 40 * kMs, PcKeyBytes::Character('q')});
  EXPECT_EQ(pc_.ReadKey(), 'q');
  EXPECT_EQ(port_.now_ns, kStartNs + 40 * kMs);
  ASSERT_FALSE(port_.shows.empty());
  EXPECT_EQ(port_.shows.front().top_left, 'w');
  EXPECT_EQ(port_.shows.front().at_ns, kStartNs);
  // With nothing to come it would sleep for good.
  EXPECT_THROW(pc_.ReadKey(), SleptForever);
}

INSTANTIATE_TEST_SUITE_P(Policies, FrontendCoreTest,
                         testing::Values(Policy{"TerminalAndWindow", WaitPolicy{}},
                                         Policy{"Page", web::PageWaitPolicy()}),
                         [](const testing::TestParamInfo<Policy>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace cellshow
