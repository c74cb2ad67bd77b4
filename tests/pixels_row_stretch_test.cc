// The monitor's stretch of the picture's rows, the one the authoring tool's
// PNGs and the window share: which rows each stretched row blends, and the
// blend's rounding.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pixels/row_stretch.h"

namespace cellshow::pixels {
namespace {

TEST(RowStretchTest, TheMonitorsRatioForEachCellWidth) {
  const StretchRatio nine = MonitorStretch(FontWidth::kNine);
  EXPECT_EQ(nine.out, 27);  // 400 lines to 540
  EXPECT_EQ(nine.in, 20);
  const StretchRatio eight = MonitorStretch(FontWidth::kEight);
  EXPECT_EQ(eight.out, 6);  // 400 lines to 480
  EXPECT_EQ(eight.in, 5);
}

TEST(RowStretchTest, EachStretchedRowBlendsTheRowsItCovers) {
  struct Case {
    const char* what;
    int rows;
    StretchRatio ratio;
    int64_t stretched;
    int64_t row;
    StretchTap want;
  };
  const Case cases[] = {
      // 400 to 540: a stretched row is 20 of a line's 27.
      {"the first row, inside line 0", 400, {27, 20}, 540, 0, {0, 0, 0, 20}},
      {"the second, 7 of line 0 and 13 of line 1", 400, {27, 20}, 540, 1, {0, 1, 13, 20}},
      {"row 27, which starts on line 20", 400, {27, 20}, 540, 27, {20, 20, 0, 20}},
      {"the last, inside line 399", 400, {27, 20}, 540, 539, {399, 399, 0, 20}},
      // The ratio in lowest terms: 1080 / 400 is 27 / 10.
      {"twice the stretch, row 3", 400, {1080, 400}, 1080, 3, {1, 1, 0, 10}},
      {"twice the stretch, row 2", 400, {1080, 400}, 1080, 2, {0, 1, 3, 10}},
      // A whole multiple repeats rows and blends none.
      {"three times, row 5", 400, {3, 1}, 1200, 5, {1, 1, 0, 1}},
      // One text row of 16 lines: 21.6 rows, the last of 12 units, not 20.
      {"the last row in part", 16, {27, 20}, 22, 21, {15, 15, 0, 12}},
      {"the row before it", 16, {27, 20}, 22, 20, {14, 15, 15, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StretchedRows(c.rows, c.ratio), c.stretched);
    const StretchTap tap = StretchTapAt(c.row, c.rows, c.ratio);
    EXPECT_EQ(tap, c.want) << tap.first << " " << tap.second << " " << tap.part << "/"
                           << tap.whole;
    const std::vector<StretchTap> taps = StretchTaps(c.rows, c.ratio);
    ASSERT_EQ(static_cast<int64_t>(taps.size()), c.stretched);
    EXPECT_EQ(taps[static_cast<size_t>(c.row)], c.want);
  }
}

// The blend is the weighted mean rounded to the nearest, exactly as by
// division, for every pair of bytes and every part of the stretches' wholes.
TEST(RowStretchTest, TheBlendIsTheRoundedMeanForEveryByte) {
  std::array<uint8_t, 256> first{};
  std::array<uint8_t, 256> second{};
  std::array<uint8_t, 256> out{};
  int wrong = 0;
  for (const int whole : {5, 10, 12, 20, 4095, 4096, 5000}) {
    for (int part = 1; part < whole; part += whole > 100 ? 97 : 1) {
      for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
          first[static_cast<size_t>(b)] = static_cast<uint8_t>(a);
          second[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
        }
        BlendRows(first, second, StretchTap{0, 1, part, whole}, out);
        for (int b = 0; b < 256; ++b) {
          const int want = (a * (whole - part) + b * part + whole / 2) / whole;
          if (out[static_cast<size_t>(b)] != want && wrong++ < 5) {
            ADD_FAILURE() << a << " and " << b << " by " << part << "/" << whole << " gave "
                          << int{out[static_cast<size_t>(b)]} << ", not " << want;
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Part 0 is the first row as it is.
  first.fill(7);
  second.fill(200);
  BlendRows(first, second, StretchTap{0, 0, 0, 20}, out);
  EXPECT_EQ(out, first);
}

}  // namespace
}  // namespace cellshow::pixels
