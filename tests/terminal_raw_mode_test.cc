// The raw mode made from a terminal's own settings.

#include <termios.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "frontends/terminal/terminal.h"

namespace cellshow::terminal {
namespace {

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
