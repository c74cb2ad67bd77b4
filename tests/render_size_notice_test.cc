// The notice a window too small for the PC screen shows: centred, cut into
// lines that fit, and nothing outside the window.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/size_notice.h"

namespace cellshow::terminal {
namespace {

struct Placed {
  int column;
  int row;
  std::string text;
};

// The lines of a notice frame: each CUP and the text after it.
std::vector<Placed> Lines(const std::string& frame) {
  std::vector<Placed> lines;
  size_t at = 0;
  while ((at = frame.find("\x1b[", at)) != std::string::npos) {
    const size_t end = frame.find_first_of("HJlm", at + 2);
    if (frame[end] != 'H') {
      at = end + 1;
      continue;
    }
    // CUP leaves out parameters that are 1.
    int row = 1;
    int column = 1;
    std::sscanf(frame.c_str() + at + 2, "%d;%d", &row, &column);
    const size_t next = frame.find('\x1b', end + 1);
    const size_t length = next == std::string::npos ? next : next - end - 1;
    lines.push_back({column, row, frame.substr(end + 1, length)});
    at = end + 1;
  }
  return lines;
}

TEST(SizeNoticeTest, FitsAndIsCentred) {
  struct Size {
    int columns;
    int rows;
  };
  for (const Size size : {Size{79, 25}, Size{80, 24}, Size{40, 10}, Size{20, 30}, Size{12, 3},
                          Size{5, 1}}) {
    EXPECT_FALSE(FitsPcScreen(size.columns, size.rows));
    const std::string frame = SizeNoticeFrame(size.columns, size.rows);
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[?25l\x1b[2J", 0), 0u);
    const std::vector<Placed> lines = Lines(frame);
    ASSERT_FALSE(lines.empty()) << size.columns << "x" << size.rows;
    std::string words;
    for (const Placed& line : lines) {
      EXPECT_GE(line.column, 1);
      EXPECT_LE(line.column - 1 + static_cast<int>(line.text.size()), size.columns)
          << line.text;
      EXPECT_GE(line.row, 1);
      EXPECT_LE(line.row, size.rows);
      // Centred: the space left and right differs by at most one.
      const int left = line.column - 1;
      const int right = size.columns - left - static_cast<int>(line.text.size());
      EXPECT_LE(std::abs(left - right), 1) << line.text;
      words += (words.empty() ? "" : " ") + line.text;
    }
    if (size.columns >= 40 && size.rows >= 10) {
      // The whole text, and it says what is needed and what there is.
      EXPECT_EQ(words, SizeNoticeText(size.columns, size.rows));
      EXPECT_NE(words.find("80 x 25"), std::string::npos);
      EXPECT_NE(words.find(std::to_string(size.columns) + " x " + std::to_string(size.rows)),
                std::string::npos);
    }
  }
  EXPECT_TRUE(FitsPcScreen(80, 25));
  EXPECT_TRUE(FitsPcScreen(200, 60));
}

TEST(SizeNoticeTest, SaysWhatIsMissingAndHowToGetIt) {
  struct Case {
    int columns;
    int rows;
    const char* missing;
  };
  for (const Case& c : {Case{80, 24, ", 1 row short."}, Case{79, 25, ", 1 column short."},
                        Case{60, 20, ", 20 columns and 5 rows short."},
                        Case{100, 10, ", 15 rows short."}}) {
    const std::string text = SizeNoticeText(c.columns, c.rows);
    EXPECT_NE(text.find(c.missing), std::string::npos) << text;
    EXPECT_NE(text.find("Make the window larger"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace cellshow::terminal
