// Attribute bytes reach the terminal as the standard VGA colours: exact 24-bit
// colour when the terminal says it has it (COLORTERM) or shows that it kept
// one when asked, the nearest xterm 256-colour entry when it does not answer
// or answers with the colour rounded; bit 7 blinks or brightens the
// background as the player selected.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

struct AttrCase {
  uint8_t attr;
  uint32_t fg;
  uint32_t bg_blinking;  // background when bit 7 blinks
  uint32_t bg_bright;    // background when bit 7 brightens it
};

constexpr AttrCase kCases[] = {
    {0x1F, 0xFFFFFF, 0x0000AA, 0x0000AA},  // white on blue
    {0x4E, 0xFFFF55, 0xAA0000, 0xAA0000},  // yellow on red
    {0x07, 0xAAAAAA, 0x000000, 0x000000},  // light grey on black
    {0x70, 0x000000, 0xAAAAAA, 0xAAAAAA},  // black on light grey
    {0x06, 0xAA5500, 0x000000, 0x000000},  // brown: DAC entry 20, not 6
    {0x2D, 0xFF55FF, 0x00AA00, 0x00AA00},  // light magenta on green
    {0x9E, 0xFFFF55, 0x0000AA, 0x5555FF},  // bit 7 over blue
    {0xF8, 0x555555, 0xAAAAAA, 0xFFFFFF},  // bit 7 over light grey
};

constexpr int kFirstRow = 3;  // 1-based row of the first case

Cells Swatches() {
  Cells cells = BlankCells(kScreenRows, 0x07);
  int row = kFirstRow;
  for (const AttrCase& c : kCases) {
    PutText(cells, 10, row++, "swatch \xdb\xb1 " + std::to_string(c.attr), c.attr);
  }
  PutText(cells, 1, kScreenRows, "colours ready", 0x07);
  return cells;
}

// (the terminal, bright backgrounds)
class ColoursTest : public ::testing::TestWithParam<std::tuple<ColourTerminal, bool>> {};

TEST_P(ColoursTest, AttributesShowTheVgaColours) {
  const auto [terminal, bright] = GetParam();
  const bool truecolor = terminal.truecolor;
  ShowDir show(IntroOnlyShow(Swatches(), 1, bright ? 1 : 0));
  PtySession session(show.Options(terminal));
  ASSERT_TRUE(session.WaitForText("colours ready"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  const VtermScreen& screen = session.screen();

  int row = kFirstRow - 1;
  for (const AttrCase& c : kCases) {
    SCOPED_TRACE("attribute " + std::to_string(c.attr) + ", " + terminal.name +
                 (bright ? ", bright backgrounds" : ", blinking"));
    for (int col : {9, 16, 17}) {  // a letter, the full block, the shade
      const Cell cell = screen.CellAt(row, col);
      EXPECT_TRUE(ColourIs(cell.fg, RgbFromHex(c.fg), truecolor)) << "foreground, col " << col;
      EXPECT_TRUE(ColourIs(cell.bg, RgbFromHex(bright ? c.bg_bright : c.bg_blinking), truecolor))
          << "background, col " << col;
      EXPECT_EQ(cell.blink, !bright && (c.attr & 0x80) != 0) << "col " << col;
      EXPECT_FALSE(cell.reverse);
    }
    ++row;
  }
  session.Send(kEnter);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_TRUE(TerminalRestored(session));
  EXPECT_TRUE(NoForeignControls(session));
}

INSTANTIATE_TEST_SUITE_P(Modes, ColoursTest,
                         ::testing::Combine(::testing::Values(kSaysTrueColour, kKeepsTrueColour,
                                                              kSilentXterm256, kRoundingXterm256),
                                            ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "BrightBack" : "Blink");
                         });

}  // namespace
}  // namespace cellshow::e2e
