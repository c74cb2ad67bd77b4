// The sequences sent when the player takes the terminal and gives it back.

#include <string>

#include <gtest/gtest.h>

#include "platform/terminal/control_sequences.h"

namespace cellshow::terminal {
namespace {

TEST(TerminalSequencesTest, CursorMoves) {
  struct Case {
    int column;
    int row;
    std::string want;
  };
  const Case cases[] = {{1, 1, "\x1b[H"},     {1, 7, "\x1b[7H"},     {5, 7, "\x1b[7;5H"},
                        {80, 25, "\x1b[25;80H"}, {12, 1, "\x1b[1;12H"}};
  for (const Case& c : cases) {
    std::string out;
    AppendCursorTo(out, c.column, c.row);
    EXPECT_EQ(out, c.want) << c.column << "," << c.row;
  }
}

TEST(TerminalSequencesTest, TakeOver) {
  EXPECT_EQ(TakeOverSequence(), "\x1b[0m\x1b[?25l\x1b[?7l\x1b[2J\x1b[H");
}

TEST(TerminalSequencesTest, GiveBackPutsThePromptWhereThePlayerLeftOff) {
  struct Case {
    int column;
    int row;
    std::string want;
  };
  const Case cases[] = {
      // At the start of a line (after a clear, an error line, ^C): right there.
      {1, 1, "\x1b[0m\x1b[?7h\x1b[H\x1b[?25h"},
      {1, 25, "\x1b[0m\x1b[?7h\x1b[25H\x1b[?25h"},
      // In the middle of a line: the start of the next one.
      {5, 7, "\x1b[0m\x1b[?7h\x1b[7;5H\r\n\x1b[?25h"},
      {80, 25, "\x1b[0m\x1b[?7h\x1b[25;80H\r\n\x1b[?25h"},
      // Unknown: the cursor stays where it is.
      {0, 0, "\x1b[0m\x1b[?7h\x1b[?25h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GiveBackSequence(c.column, c.row), c.want) << c.column << "," << c.row;
  }
}

}  // namespace
}  // namespace cellshow::terminal
