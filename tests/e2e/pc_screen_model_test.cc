// The model of the PC's screen that the terminal is compared with, on its
// own: a wrong model would pass a wrong player or fail a right one.

#include "tests/e2e/pc_screen_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace cellshow::e2e {
namespace {

struct WriteCase {
  const char* name;
  int column;
  int row;
  std::string text;
  // What row `row` then holds from `column` on, row `row + 1` from column 1
  // on, and where the cursor ends.
  std::string first_row;
  std::string next_row;
  int end_column;
  int end_row;
};
// Names the case in test listings.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

const WriteCase kWrites[] = {
    {"Plain", 5, 3, "abc", "abc", "", 8, 3},
    {"BellIsSilent", 5, 3,
     "a\x07"
     "b",
     "ab", "", 7, 3},
    {"BackspaceOverwrites", 5, 3,
     "ab\x08"
     "c",
     "ac", "", 7, 3},
    {"BackspaceStopsAtColumnOne", 1, 3, "\x08\x08x", "x", "", 2, 3},
    {"LineFeedKeepsTheColumn", 5, 3, "a\nb", "a", "     b", 7, 4},
    {"CarriageReturn", 5, 3, "ab\rc", "ab", "", 2, 3},
    {"WrapAfterColumn80", 79, 3, "abc", "ab", "", 2, 4},
    {"NoCodeIsEchoed", 5, 3, "|zq|}~", "|ZQ|}~", "", 11, 3},
    {"ControlGlyphs", 5, 3, "\x1b[2J\x9b", "\x1b[2J\x9b", "", 10, 3},
};

class PcScreenModelTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PcScreenModelTest, WritesAsTheConsoleDoes) {
  const WriteCase& c = GetParam();
  PcScreenModel model;
  model.MoveCursor(c.column, c.row);
  model.Write(c.text);
  for (const auto& [row, want] :
       {std::pair{c.row, c.first_row}, std::pair{c.row + 1, c.next_row}}) {
    const int start = row == c.row ? c.column : 1;
    for (int i = 0; i < static_cast<int>(want.size()); ++i) {
      EXPECT_EQ(model.At(start + i, row), static_cast<uint8_t>(want[static_cast<size_t>(i)]))
          << "row " << row << " column " << start + i;
    }
  }
  EXPECT_EQ(model.column(), c.end_column);
  EXPECT_EQ(model.row(), c.end_row);
}

INSTANTIATE_TEST_SUITE_P(Texts, PcScreenModelTest, ::testing::ValuesIn(kWrites),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PcScreenModelTest, ScrollsBelowTheLastRowAndRefusesCodes) {
  PcScreenModel model;
  model.MoveCursor(1, 2);
  model.Write("top");
  model.MoveCursor(80, 25);
  model.Write("xy");
  EXPECT_EQ(model.At(1, 1), 't') << "row 2 moved up to row 1";
  EXPECT_EQ(model.At(80, 24), 'x');
  EXPECT_EQ(model.At(1, 25), 'y');
  EXPECT_EQ(model.row(), 25);
  model.MoveCursor(81, 1);
  EXPECT_EQ(model.column(), 2) << "a position off the screen is ignored";
  EXPECT_THROW(model.Write("|07red"), std::invalid_argument);
  EXPECT_THROW(model.Write("ab|"), std::invalid_argument);
}

}  // namespace
}  // namespace cellshow::e2e
