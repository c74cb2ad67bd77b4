/*
 * Writes texts with "|" codes to a simulated screen and reads back the characters, attributes and
 * cursor they leave. The tests go through a ScreenRig: its console takes the text, its pc holds
 * the cells and the cursor, and its frontend sets the clock from which the random colour codes are
 * seeded. Tables cover the colour codes, the echo of invalid ones and the cursor codes; later
 * tests cover clearing, line breaks and random colours. The number conversions are tested at the
 * end without a screen.
 */
#include "console/coded_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/screen.h"
#include "tests/support/screen_rig.h"

namespace cellshow {
namespace {

using testing::ScreenRig;

struct CodeCase {
  // Becomes part of the test's name, so it must be unique and made of ASCII letters, digits and
  // underscores.
  const char* name;
  std::string text;
  uint8_t attr_before;
  std::string shown;             // characters written from column 1, row 1
  std::vector<uint8_t> attrs;    // their attributes (one per character)
};

class CodedWriterTable : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodedWriterTable, WritesCharactersInTheirAttributes) {
  const CodeCase& c = GetParam();
  ScreenRig rig;
  // The dots show where writing stopped: the check below reads one cell past the expected text and
  // must find a dot there.
  FillScreen(rig.pc, '.', 0x00);
  rig.console.SetCurrentAttr(c.attr_before);
  WriteCoded(rig.console, c.text);
  EXPECT_EQ(rig.Chars(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + ".");
  EXPECT_EQ(rig.Attrs(1, 1, static_cast<int>(c.attrs.size())), c.attrs);
  EXPECT_EQ(rig.console.CurrentAttr(), c.attr_before) << "the caller's attribute comes back";
  EXPECT_EQ(rig.pc.CursorColumn(), static_cast<int>(c.shown.size()) + 1);
}

// The digit codes 00 to 15 replace the whole attribute, while |B adds its hex digit times 16. So
// |15|BC gives 0x0F + 0xC0 = 0xCF, 0x1F with |B1 carries into 0x2F, and 0xF0 with |B1 wraps to
// 0x00. A code that is not valid is echoed in the current attribute, with only ASCII letters
// upper-cased.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodedWriterTable,
    ::testing::Values(
        CodeCase{"plain", "abc", 0x1E, "abc", {0x1E, 0x1E, 0x1E}},
        CodeCase{"digit_codes", "|07a|15b|10c|09d", 0x4F, "abcd", {0x07, 0x0F, 0x0A, 0x09}},
        CodeCase{"background_added", "|07|B1Menu", 0x00, "Menu", {0x17, 0x17, 0x17, 0x17}},
        CodeCase{"bright_background", "|15|BCT", 0x00, "T", {0xCF}},
        CodeCase{"background_carries", "|B1x", 0x1F, "x", {0x2F}},
        CodeCase{"background_wraps", "|B1x", 0xF0, "x", {0x00}},
        CodeCase{"lower_case_b", "|b3x", 0x01, "x", {0x31}},
        CodeCase{"echo_bad_digit", "|0A", 0x07, "|0A", {7, 7, 7}},
        CodeCase{"echo_16", "|16", 0x07, "|16", {7, 7, 7}},
        CodeCase{"echo_upper_cased", "|c5", 0x07, "|C5", {7, 7, 7}},
        CodeCase{"echo_nx", "|nx", 0x07, "|NX", {7, 7, 7}},
        CodeCase{"echo_rz", "|RZ", 0x07, "|RZ", {7, 7, 7}},
        CodeCase{"echo_xa", "|XA12", 0x07, "|XA12", {7, 7, 7, 7, 7}},
        CodeCase{"echo_zq", "|zq", 0x07, "|ZQ", {7, 7, 7}},
        CodeCase{"echo_0a_lower", "|0a", 0x07, "|0A", {7, 7, 7}},
        CodeCase{"two_bars", "||x", 0x07, "||X", {7, 7, 7}},
        CodeCase{"echo_in_current_attr", "|12|ZZ", 0x07, "|ZZ", {12, 12, 12}},
        CodeCase{"high_letters_not_upper_cased", "|\x82\x82", 0x07, "|\x82\x82", {7, 7, 7}},
        CodeCase{"cut_bar_at_end", "ab|", 0x07, "ab|", {7, 7, 7}},
        CodeCase{"cut_one_letter", "ab|0", 0x07, "ab|0", {7, 7, 7, 7}},
        CodeCase{"cut_xy_fields", "|XY12", 0x07, "|XY12", {7, 7, 7, 7, 7}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CodedWriter, EmptyTextChangesNothing) {
  ScreenRig rig;
  FillScreen(rig.pc, '.', 0x00);
  rig.console.SetCurrentAttr(0x2A);
  WriteCoded(rig.console, "");
  EXPECT_EQ(rig.Chars(1, 1, 1), ".");
  EXPECT_EQ(rig.pc.CursorColumn(), 1);
}

struct CursorCase {
  std::string text;
  int column;
  int row;
};

class CursorPlacement : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorPlacement, MovesOrKeeps) {
  ScreenRig rig;
  // No case has column 10 or row 20 in its code, so finding them afterwards means that the
  // coordinate was kept.
  rig.pc.SetCursor(10, 20);
  WriteCoded(rig.console, GetParam().text);
  EXPECT_EQ(rig.pc.CursorColumn(), GetParam().column) << GetParam().text;
  EXPECT_EQ(rig.pc.CursorRow(), GetParam().row) << GetParam().text;
}

// A field that converts to 0 keeps its coordinate, so |XY0012 moves only the row. "2 " also counts
// as 0 because of its trailing space, while " 2" is 2. If either field is off the 80 by 25 screen,
// as in |XY8101, neither coordinate changes.
INSTANTIATE_TEST_SUITE_P(XyCodes, CursorPlacement,
                         ::testing::Values(CursorCase{"|XY0203", 2, 3}, CursorCase{"|xy0203", 2, 3},
                                           CursorCase{"|XY0000", 10, 20},
                                           CursorCase{"|XY0012", 10, 12},
                                           CursorCase{"|XY0500", 5, 20},
                                           CursorCase{"|XY 203", 2, 3},
                                           CursorCase{"|XY2 03", 10, 3},
                                           CursorCase{"|XY8101", 10, 20},
                                           CursorCase{"|XY0126", 10, 20},
                                           CursorCase{"|XY8025", 80, 25},
                                           CursorCase{"|XYabcd", 10, 20}));

// The clear also sends the cursor from column 5, row 5 to the top left, where the "a" lands, and
// |nl takes the "b" to the start of row 2.
TEST(CodedWriter, ClearAndNewLineCodes) {
  ScreenRig rig;
  FillScreen(rig.pc, 'x', 0x4F);
  rig.pc.SetCursor(5, 5);
  rig.console.SetCurrentAttr(0x1E);
  WriteCoded(rig.console, "|cla|nlb");
  EXPECT_EQ(rig.Chars(1, 1, 2), "a ");
  EXPECT_EQ(rig.Chars(1, 2, 2), "b ");
  EXPECT_EQ(rig.pc.AttrAt(3, 3), 0x07) << "cleared to blanks in attribute 7";
  EXPECT_EQ(rig.pc.AttrAt(1, 1), 0x1E) << "the clear keeps CurrentAttr";
}

TEST(CodedWriter, LineBreakOfCodedLineUsesCallersAttribute) {
  ScreenRig rig;
  rig.pc.SetCursor(1, 25);
  rig.console.SetCurrentAttr(0x07);
  WriteCodedLn(rig.console, "|4Fbottom");  // |4 is not a code: echoed
  rig.pc.SetCursor(1, 25);
  // |12 gives 0x0C and |B2 adds 0x20, so "red" is written in 0x2C. The caller's attribute has to
  // be back before the line break, or the row scrolled in would be filled with 0x2C.
  WriteCodedLn(rig.console, "|12|B2red");
  // The second line break scrolled: the new bottom row is in the caller's 07h.
  EXPECT_EQ(rig.pc.AttrAt(1, 25), 0x07);
  EXPECT_EQ(rig.Chars(1, 24, 3), "red");
  EXPECT_EQ(rig.pc.AttrAt(1, 24), 0x2C);
}

TEST(CodedWriter, RandomCodesStayInTheirRanges) {
  ScreenRig rig;
  for (int i = 0; i < 400; ++i) {
    rig.frontend.set_start_time_us(static_cast<uint64_t>(i) * 10'000);
    rig.pc.SetCursor(1, 1);
    // |RC never draws 255, so starting from 0xFF shows that the code did change the attribute. The
    // three codes run in one text, each working on the attribute the one before it left.
    rig.console.SetCurrentAttr(0xFF);
    WriteCoded(rig.console, "|RCa|RFb|RBc");
    const uint8_t rc = rig.pc.AttrAt(1, 1);
    const uint8_t rf = rig.pc.AttrAt(2, 1);
    const uint8_t rb = rig.pc.AttrAt(3, 1);
    ASSERT_NE(rc, 0xFF);
    ASSERT_EQ(rf & 0x80, 0) << "|RF clears bit 7";
    ASSERT_NE(rf & 0x0F, 0x0F) << "|RF never gives white";
    ASSERT_EQ(rf & 0x70, rc & 0x70) << "|RF keeps the background";
    ASSERT_EQ(rb & 0x8F, rf & 0x8F) << "|RB keeps foreground and bit 7";
  }
}

// Over many clock ticks (each text reseeds the generator), every value a
// random code can give comes, each as often as its share says: |RC gives 0 to
// 254, |RF foregrounds 0 to 14, |RB backgrounds r mod 8 of r in 0 to 14, so 0
// to 6 twice as often as 7.
TEST(CodedWriter, RandomCodesDrawEveryValueOfTheirRangeAtItsRate) {
  struct Case {
    const char* text;
    int values;                      // the histogram's size
    uint8_t (*value)(uint8_t attr);  // what of the attribute the code chose
    std::vector<int> weights;        // shares, one per value
  };
  // One slot for each possible byte, so that a wrongly drawn 255 is counted and reported instead
  // of falling outside the histogram.
  std::vector<int> rc(256, 1);
  rc[255] = 0;
  std::vector<int> rf(16, 1);
  rf[15] = 0;
  // Of the 15 values of r, 0 and 8 both give 0, and so on up to 6 and 14, which both give 6; only
  // 7 itself gives 7.
  std::vector<int> rb(8, 2);
  rb[7] = 1;
  const Case cases[] = {
      {"|RCx", 256, [](uint8_t a) { return a; }, rc},
      {"|RFx", 16, [](uint8_t a) { return static_cast<uint8_t>(a & 0x0F); }, rf},
      {"|RBx", 8, [](uint8_t a) { return static_cast<uint8_t>((a >> 4) & 7); }, rb},
  };
  // Enough for the 25 percent tolerance: |RC expects about 118 hits per value, |RF 2,000, and |RB
  // 4,000, or 2,000 for the value 7.
  constexpr int kTicks = 30'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScreenRig rig;
    std::vector<int> counts(static_cast<size_t>(c.values), 0);
    for (int tick = 0; tick < kTicks; ++tick) {
      rig.frontend.set_start_time_us(static_cast<uint64_t>(tick) * 10'000);
      rig.pc.SetCursor(1, 1);
      // The foreground starts at 15, which |RF must never give, so a code that did nothing would
      // be counted under a value expected to stay at 0.
      rig.console.SetCurrentAttr(0x8F);
      WriteCoded(rig.console, c.text);
      ++counts[c.value(rig.pc.AttrAt(1, 1))];
    }
    int total_weight = 0;
    for (const int w : c.weights) total_weight += w;
    for (int v = 0; v < c.values; ++v) {
      const double expected = double{kTicks} * c.weights[v] / total_weight;
      if (expected == 0) {
        EXPECT_EQ(counts[v], 0) << "value " << v << " never comes";
      } else {
        EXPECT_NEAR(counts[v], expected, expected * 0.25) << "value " << v;
      }
    }
  }
}

// The second text draws the same colour only because each call seeds the generator again from the
// unchanged clock; a generator that ran on would go to its next value.
TEST(CodedWriter, SameClockTickDrawsSameColours) {
  ScreenRig rig;
  rig.frontend.set_start_time_us(123'456'789);
  WriteCoded(rig.console, "|RCa");
  rig.pc.SetCursor(1, 2);
  WriteCoded(rig.console, "|RCb");
  EXPECT_EQ(rig.pc.AttrAt(1, 1), rig.pc.AttrAt(1, 2));
}

struct NumberCase {
  std::string text;
  uint8_t value;
};

class StrToByteTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrToByteTable, Converts) { EXPECT_EQ(StrToByte(GetParam().text), GetParam().value) << GetParam().text; }

// The number is read as 32 bits and its low byte kept: 300 is 256 + 44 and gives 44, and -1 gives
// 255. Leading spaces, a sign and $ for hex are accepted. Text that is not a number, or is out of
// range, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, StrToByteTable,
    ::testing::Values(NumberCase{"05", 5}, NumberCase{" 5", 5}, NumberCase{"5 ", 0},
                      NumberCase{"ab", 0}, NumberCase{"$A", 10}, NumberCase{"$a", 10},
                      NumberCase{"+7", 7}, NumberCase{"-1", 255}, NumberCase{"", 0},
                      NumberCase{"  ", 0}, NumberCase{"+", 0}, NumberCase{"$", 0},
                      NumberCase{"-", 0}, NumberCase{"300", 44}, NumberCase{"2147483647", 255},
                      NumberCase{"2147483648", 0}, NumberCase{"-2147483647", 1},
                      NumberCase{"-2147483649", 0},
                      NumberCase{"$FFFFFFFF", 255}, NumberCase{"$100000000", 0},
                      NumberCase{"99999999999", 0}));

TEST(IntToStr, Digits) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(255), "255");
  EXPECT_EQ(IntToStr(-5), "-5");
  // The smallest int is written as a subtraction, because 2147483648 does not fit an int before
  // the minus sign is applied.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

}  // namespace
}  // namespace cellshow
