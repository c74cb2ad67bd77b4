#pragma once
// The characters the PC's text screen must hold after pictures and texts are
// drawn, worked out from the console's rules: each byte a glyph at the
// cursor; 7 silent, 8 one column back (not past column 1), 10 one row down,
// 13 to column 1; a wrap after column 80 and a scroll below row 25. A test
// says what the player draws, in order, and compares the terminal with it.
//
// Texts go through the colour-code writer in the player; the model runs
// only texts whose "|" is no code, so it never has to guess a colour code's
// effect. Such a text makes the model throw.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {

class PcScreenModel {
 public:
  // A cleared screen, the cursor at the top left.
  PcScreenModel() { Clear(); }

  void Clear();
  // `rows` rows of the picture's characters from its first row on, drawn
  // from screen row `first_row` down (1-based).
  void Picture(const Cells& cells, int first_row, int rows);
  // 1-based; a position off the screen leaves the cursor where it is.
  void MoveCursor(int column, int row);
  // Text at the cursor, as the colour-code writer writes it.
  void Write(std::string_view text);

  uint8_t At(int column, int row) const;
  int column() const { return column_; }
  int row() const { return row_; }

 private:
  void Put(uint8_t byte);

  std::array<uint8_t, kScreenColumns * kScreenRows> chars_{};
  int column_ = 1;
  int row_ = 1;
};

// The terminal shows the model's screen, glyph for glyph, in its top-left
// 80 x 25 cells, and nothing at all beside or below it.
::testing::AssertionResult ShowsPcScreen(const VtermScreen& screen, const PcScreenModel& model);

// Waits until the terminal shows the model's screen; on a timeout says
// which rows differ.
::testing::AssertionResult WaitForPcScreen(PtySession& session, const PcScreenModel& model,
                                           std::string_view what);

}  // namespace cellshow::e2e
