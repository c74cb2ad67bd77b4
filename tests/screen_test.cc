/*
 * Drives the screen helpers (clear, fill, palette levels, fades, delays, cursor) against a
 * simulated machine and reads the result back from it. Tests that need a machine build their own
 * `ScreenRig`, so no screen, palette or clock state passes between them. The helpers act on
 * `rig.pc`; its text cells, DAC bytes and cursor show the outcome, while `rig.frontend` shows how
 * time was spent, as retraces counted, frames recorded and waits logged. The wait log has to be
 * switched on before the call it is to observe.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/screen_rig.h"

namespace cellshow {
namespace {

using testing::ScreenRig;

// Characters, attribute and cursor all start away from the expected values, so a call that did
// nothing would fail. The console's own attribute, 0x1F, must neither colour the blanks nor be
// reset by the clear.
TEST(Screen, ClearScreenFillsBlanksInAttribute7AndHomesTheCursor) {
  ScreenRig rig;
  FillScreen(rig.pc, 'x', 0x4E);
  rig.pc.SetCursor(40, 12);
  rig.console.SetCurrentAttr(0x1F);
  ClearScreen(rig.pc);
  for (int i = 0; i < kScreenBytes; i += 2) {
    ASSERT_EQ(rig.pc.Text()[i], 0x20);
    ASSERT_EQ(rig.pc.Text()[i + 1], 0x07);
  }
  EXPECT_EQ(rig.pc.CursorColumn(), 1);
  EXPECT_EQ(rig.pc.CursorRow(), 1);
  EXPECT_EQ(rig.console.CurrentAttr(), 0x1F);
}

TEST(Screen, FillScreenTakesTheCharacterThenTheAttributeAsTheScreenHoldsThem) {
  ScreenRig rig;
  rig.pc.SetCursor(40, 12);
  FillScreen(rig.pc, 'x', 0x4E);
  for (int i = 0; i < kScreenBytes; i += 2) {
    ASSERT_EQ(rig.pc.Text()[i], 'x') << i;
    ASSERT_EQ(rig.pc.Text()[i + 1], 0x4E) << i;
  }
  EXPECT_EQ(rig.pc.CursorColumn(), 1);
  EXPECT_EQ(rig.pc.CursorRow(), 1);
}

// The low three bits of an entry's number add 0x2A to blue, green and red, the next three add
// 0x15: entry 20 is 16 + 4, so green gets 0x15 and red 0x2A.
TEST(Screen, StandardPaletteHasTheEgaColours) {
  const DacPalette dac = StandardVgaPalette();
  auto entry = [&](int i) { return std::array<int, 3>{dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]}; };
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(1), (std::array<int, 3>{0, 0, 0x2A}));
  EXPECT_EQ(entry(7), (std::array<int, 3>{0x2A, 0x2A, 0x2A}));
  EXPECT_EQ(entry(20), (std::array<int, 3>{0x2A, 0x15, 0}));
  EXPECT_EQ(entry(56), (std::array<int, 3>{0x15, 0x15, 0x15}));
  EXPECT_EQ(entry(60), (std::array<int, 3>{0x3F, 0x15, 0x15}));
  EXPECT_EQ(entry(63), (std::array<int, 3>{0x3F, 0x3F, 0x3F}));
}

TEST(Screen, PaletteLevelScalesEveryComponentWithTruncation) {
  // Every component 0-63 at every level 0-63 against the formula's reference.
  ScreenRig rig;
  DacPalette palette{};
  // The first 64 bytes hold their own index, which the spot checks after the loop rely on.
  for (int i = 0; i < kDacBytes; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  for (int level = 0; level <= 63; ++level) {
    SetPaletteLevel(rig.pc, palette, static_cast<uint8_t>(level));
    for (int i = 0; i < kDacBytes; ++i) {
      ASSERT_EQ(rig.pc.Dac()[i], static_cast<int>(std::floor(palette[i] * level / 63.0)))
          << "component " << int{palette[i]} << " level " << level;
    }
  }
  // Worked by hand: 63 * 32 / 63 is exactly 32, 1 * 62 / 63 truncates to 0, and at level 1 only a
  // component of 63 still reaches 1.
  SetPaletteLevel(rig.pc, palette, 32);
  EXPECT_EQ(rig.pc.Dac()[63], 32);
  SetPaletteLevel(rig.pc, palette, 62);
  EXPECT_EQ(rig.pc.Dac()[1], 0);
  SetPaletteLevel(rig.pc, palette, 1);
  EXPECT_EQ(rig.pc.Dac()[63], 1);
  EXPECT_EQ(rig.pc.Dac()[62], 0);
}

// Levels 63 down to 0, both included, make 64 steps. The retrace count is cumulative, so it reads
// 128 after the fade in.
TEST(Screen, FadesTakeSixtyFourStepsEachAfterARetrace) {
  ScreenRig rig;
  const DacPalette saved = rig.pc.Dac();
  FadeOut(rig.pc, saved, 5);
  EXPECT_EQ(rig.frontend.retraces(), 64u);
  for (const uint8_t c : rig.pc.Dac()) ASSERT_EQ(c, 0);
  // One recorded frame per level: the light grey entry 7 goes 2Ah, ..., 0.
  std::vector<int> greys;
  for (const auto& frame : rig.frontend.frames()) greys.push_back(frame.dac[7 * 3]);
  ASSERT_GE(greys.size(), 2u);
  EXPECT_EQ(greys.front(), 0x2A);
  EXPECT_EQ(greys.back(), 0);
  // Sorted when read backwards means the grey never rises during the fade out; equal neighbours
  // are allowed.
  EXPECT_TRUE(std::is_sorted(greys.rbegin(), greys.rend()));
  FadeIn(rig.pc, saved, 5);
  EXPECT_EQ(rig.pc.Dac(), saved);
  EXPECT_EQ(rig.frontend.retraces(), 128u);
}

// A step waits for the retrace, then sets its level (so the palette changes
// while the beam is off the screen), then waits the delay: the machine as
// each wait begins shows which came first.
TEST(Screen, EachFadeStepIsRetraceThenLevelThenDelay) {
  for (const bool out : {true, false}) {
    SCOPED_TRACE(out ? "FadeOut" : "FadeIn");
    ScreenRig rig;
    const DacPalette saved = rig.pc.Dac();
    // A fade in starts from black, so that its first wait finds level 0.
    if (!out) SetPaletteLevel(rig.pc, saved, 0);
    rig.frontend.set_log_waits(true);
    out ? FadeOut(rig.pc, saved, 7) : FadeIn(rig.pc, saved, 7);
    const auto& waits = rig.frontend.waits();
    ASSERT_EQ(waits.size(), 128u);
    auto level = [&](int l) {
      DacPalette dac;
      for (int i = 0; i < kDacBytes; ++i) dac[i] = static_cast<uint8_t>(saved[i] * l / 63);
      return dac;
    };
    for (int step = 0; step < 64; ++step) {
      SCOPED_TRACE(step);
      const int now = out ? 63 - step : step;
      // The level still showing when the step's retrace wait begins. Step 10 of a fade out goes
      // from 54 to 53, of a fade in from 9 to 10; step 0 sets the level already there.
      const int before = step == 0 ? (out ? 63 : 0) : (out ? now + 1 : now - 1);
      const WaitRecord& retrace = waits[2 * step];
      const WaitRecord& delay = waits[2 * step + 1];
      ASSERT_EQ(retrace.kind, WaitKind::kRetrace);
      EXPECT_EQ(retrace.state.dac, level(before));
      ASSERT_EQ(delay.kind, WaitKind::kDelay);
      EXPECT_EQ(delay.delay_us, 7000u);
      EXPECT_EQ(delay.state.dac, level(now));
    }
  }
}

TEST(Screen, DelayIsMillisecondsTimesAThousandMicroseconds) {
  // 65 ms is 65,000 us and still fits in 16 bits; 255 and 65535 ms do not, so a product cut to 16
  // bits would fail.
  for (const int ms_value : {0, 65, 255, 65535}) {
    const auto ms = static_cast<uint16_t>(ms_value);
    ScreenRig rig;
    const uint64_t before = rig.frontend.now_us();
    DelayMs(rig.pc, ms);
    EXPECT_EQ(rig.frontend.now_us() - before, uint64_t{ms} * 1000u);
  }
}

TEST(Screen, CursorShapesAndBrightBackground) {
  ScreenRig rig;
  EXPECT_FALSE(rig.pc.CursorHidden());
  HideCursor(rig.pc);
  EXPECT_EQ(rig.pc.CursorShape(), 0x2607);
  EXPECT_TRUE(rig.pc.CursorHidden());
  ShowCursor(rig.pc);
  EXPECT_EQ(rig.pc.CursorShape(), 0x0506);
  // Any nonzero flag turns the bright background on, not just 1. Clearing it in each pass makes
  // the next flag prove itself.
  for (const uint8_t flag : {uint8_t{1}, uint8_t{2}, uint8_t{255}}) {
    SetBrightBack(rig.pc, flag);
    EXPECT_TRUE(rig.pc.BrightBackground());
    SetBrightBack(rig.pc, 0);
    EXPECT_FALSE(rig.pc.BrightBackground());
  }
}

TEST(Screen, CursorPositionOffTheScreenIsIgnored) {
  ScreenRig rig;
  SetCursorPos(rig.pc, 7, 9);
  // Columns run 1 to 80 and rows 1 to 25; each pair breaks a limit, and the cursor must stay put
  // rather than be clamped.
  for (const auto& [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {255, 255}}) {
    SetCursorPos(rig.pc, static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    EXPECT_EQ(rig.pc.CursorColumn(), 7);
    EXPECT_EQ(rig.pc.CursorRow(), 9);
  }
}

// Two bytes a cell, 80 cells a row, counted from 1: (80, 25) gives (24 * 80 + 79) * 2 = 3998.
TEST(Screen, CellOffsets) {
  EXPECT_EQ(CellOffset(1, 1), 0);
  EXPECT_EQ(CellOffset(80, 25), 3998);
  EXPECT_EQ(CellOffset(1, 25), 3840);
}

}  // namespace
}  // namespace cellshow

namespace cellshow {
namespace {

TEST(Screen, FadeGivesWayToCtrlBreak) {
  testing::ScreenRig rig;
  // A fade that ran would leave the palette black, so finding it equal to `saved` shows that it
  // was not darkened.
  const DacPalette saved = rig.pc.Dac();
  rig.pc.RaiseCtrlBreak();
  FadeOut(rig.pc, saved, 255);
  EXPECT_EQ(rig.frontend.retraces(), 0u) << "no step is waited for once the user broke off";
  EXPECT_EQ(rig.pc.Dac(), saved);
}

}  // namespace
}  // namespace cellshow
