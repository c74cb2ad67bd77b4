// The shortest cursor move: a table of moves and the bytes they take, and
// every move between places of the PC screen checked on a small model of
// the terminal's cursor: it lands where asked, costs what CursorMoveBytes
// says, and never more than a plain CUP.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/cursor_moves.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

std::string Move(CursorPlace from, int column, int row) {
  std::string out;
  AppendCursorMove(out, from, column, row);
  return out;
}

TEST(CursorMovesTest, ShortestMoves) {
  struct Case {
    CursorPlace from;
    int column;
    int row;
    std::string want;
  };
  const Case cases[] = {
      {{5, 5}, 5, 5, ""},                  // already there
      {{0, 0}, 1, 1, "\x1b[H"},            // nothing known: CUP
      {{0, 0}, 40, 12, "\x1b[12;40H"},
      {{10, 3}, 11, 3, "\x1b[C"},          // one right
      {{10, 3}, 14, 3, "\x1b[4C"},
      {{10, 3}, 9, 3, "\x1b[D"},           // one left
      {{50, 3}, 2, 3, "\x1b[2G"},          // CHA beats CUB 48
      {{10, 3}, 1, 3, "\x1b[G"},
      {{0, 3}, 12, 3, "\x1b[12G"},         // column not known: CHA
      {{0, 7}, 1, 8, "\x1b[E"},            // past the last column: next line
      {{0, 7}, 1, 10, "\x1b[3E"},
      {{0, 7}, 1, 5, "\x1b[5H"},           // CPL ties with CUP: one sequence, CUP
      {{0, 7}, 3, 8, "\x1b[8;3H"},         // CNL then CUF would take 7 bytes
      {{12, 4}, 12, 5, "\x1b[B"},          // straight down
      {{12, 9}, 12, 7, "\x1b[2A"},
      {{12, 4}, 13, 5, "\x1b[B\x1b[C"},    // two moves, 6 bytes, beat CUP's 7
      {{30, 20}, 30, 1, "\x1b[d"},         // VPA to row 1
      {{3, 1}, 1, 25, "\x1b[25H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Move(c.from, c.column, c.row), c.want)
        << c.from.column << "," << c.from.row << " to " << c.column << "," << c.row;
    EXPECT_EQ(CursorMoveBytes(c.from, c.column, c.row), c.want.size());
  }
}

// Where the cursor stands after `moves`, starting at `from` (column 0: past
// the last column of a terminal 80 wide, that is, on column 80).
CursorPlace Apply(CursorPlace from, const std::string& moves) {
  int column = from.column == 0 ? kScreenColumns : from.column;
  int row = from.row;
  size_t i = 0;
  while (i < moves.size()) {
    EXPECT_EQ(moves.substr(i, 2), "\x1b[");
    i += 2;
    int n[2] = {0, 0};
    int count = 0;
    auto in_parameter = [&](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ';'; };
    while (i < moves.size() && in_parameter(moves[i])) {
      if (moves[i] == ';') {
        ++count;
      } else {
        n[count] = n[count] * 10 + (moves[i] - '0');
      }
      ++i;
    }
    const int a = n[0] == 0 ? 1 : n[0];
    const char final_byte = moves[i++];
    switch (final_byte) {
      case 'H': row = a; column = n[1] == 0 ? 1 : n[1]; break;
      case 'A': row -= a; break;
      case 'B': row += a; break;
      case 'C': column += a; break;
      case 'D': column -= a; break;
      case 'E': row += a; column = 1; break;
      case 'F': row -= a; column = 1; break;
      case 'G': column = a; break;
      case 'd': row = a; break;
      default: ADD_FAILURE() << "unexpected final byte " << final_byte; break;
    }
  }
  return CursorPlace{column, row};
}

TEST(CursorMovesTest, EveryMoveLandsAndIsNoLongerThanCup) {
  for (int from_row = 1; from_row <= kScreenRows; from_row += 3) {
    for (const int from_column : {0, 1, 2, 9, 10, 40, 79, 80}) {
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          const CursorPlace from{from_column, from_row};
          const std::string moves = Move(from, column, row);
          if (from_column == column && from_row == row) {
            EXPECT_EQ(moves, "");
            continue;
          }
          EXPECT_EQ(Apply(from, moves), (CursorPlace{column, row}))
              << from_column << "," << from_row << " to " << column << "," << row;
          std::string cup;
          AppendCursorTo(cup, column, row);
          EXPECT_LE(moves.size(), cup.size());
          EXPECT_EQ(CursorMoveBytes(from, column, row), moves.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace cellshow::terminal
