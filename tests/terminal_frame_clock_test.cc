// The 70 Hz clock that stands in for the vertical retrace, and the raw mode
// made from a terminal's own settings.

#include <termios.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "frontends/terminal/frame_clock.h"
#include "frontends/terminal/terminal.h"

namespace cellshow::terminal {
namespace {

TEST(TerminalFrameClockTest, NextTick) {
  struct Case {
    uint64_t epoch_ns;
    uint64_t now_ns;
    uint64_t want_ns;
  };
  const Case cases[] = {
      {0, 0, 14'285'714},                    // on a tick: the next one
      {0, 1, 14'285'714},
      {0, 14'285'713, 14'285'714},
      {0, 14'285'714, 28'571'428},
      {0, 999'999'999, 1'000'000'000},       // the 70th tick is exactly one second
      {0, 1'000'000'000, 1'014'285'714},
      {500, 100, 500 + 14'285'714},          // before the epoch counts as the epoch
      {1'000'000, 1'000'000 + 42'857'142, 1'000'000 + 57'142'857},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextTickNs(c.epoch_ns, c.now_ns), c.want_ns) << c.epoch_ns << " " << c.now_ns;
  }
  // Ticks do not drift: a thousand seconds of ticks land on whole seconds.
  const uint64_t epoch = 123;
  const uint64_t second_1000 = epoch + 1000 * kNanosecondsPerSecond;
  EXPECT_EQ(NextTickNs(epoch, second_1000 - 1), second_1000);
}

TEST(TerminalRawModeTest, RawModeFromCookedSettings) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  cooked.c_cc[VMIN] = 1;
  cooked.c_cc[VTIME] = 5;
  const termios raw = RawModeFrom(cooked);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT), 0u);
  EXPECT_NE(raw.c_iflag & IUTF8, 0u);  // left as the terminal has it
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, 0u);
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  // Reads return at once with what is there.
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

}  // namespace
}  // namespace cellshow::terminal
