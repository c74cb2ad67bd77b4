/*
 * Drives the console's text output, colours, random numbers and Ctrl-Break handling against a
 * scripted PC, then reads the results back from text memory and the cursor. Columns and rows count
 * from 1, while text memory is a flat run of character and attribute byte pairs. Except where the
 * start-up attribute is tested, a rig supplies the PC and its console.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/screen.h"
#include "platform/program_exit.h"
#include "tests/support/screen_rig.h"

namespace cellshow {
namespace {

using testing::ScreenRig;

TEST(Console, StartsWithTheAttributeUnderTheCursorLessBit7) {
  ScriptedFrontend frontend;
  VirtualPc pc(frontend);
  // Must be set before the console is built, which picks up its attribute then: 0x9E without bit 7
  // is 0x1E.
  pc.Text()[1] = 0x9E;
  Console console(pc);
  EXPECT_EQ(console.CurrentAttr(), 0x1E);
}

TEST(Console, WrapsAfterColumn80AndScrollsBelowRow25) {
  ScreenRig rig;
  FillScreen(rig.pc, ' ', 0x07);
  rig.pc.Text()[0] = 'T';  // top-left, scrolled away at the end
  rig.pc.SetCursor(79, 25);
  rig.console.SetCurrentAttr(0x4E);
  // "a" and "b" fill columns 79 and 80 of row 25; the wrap then scrolls, so "c" lands in column 1
  // of the new bottom row.
  rig.console.WriteText("abc");
  EXPECT_EQ(rig.Chars(79, 24, 2), "ab") << "the row moved up with the scroll";
  EXPECT_EQ(rig.Chars(1, 25, 2), "c ");
  EXPECT_EQ(rig.pc.AttrAt(80, 25), 0x4E) << "the new bottom row is blank in CurrentAttr";
  EXPECT_EQ(rig.pc.CharAt(1, 1), ' ');
  EXPECT_EQ(rig.pc.CursorColumn(), 2);
  EXPECT_EQ(rig.pc.CursorRow(), 25);
}

TEST(Console, ControlBytesMoveTheCursor) {
  ScreenRig rig;
  FillScreen(rig.pc, '.', 0x07);
  rig.pc.SetCursor(1, 3);
  rig.console.WriteText("ab\bc\rd\ne\a");
  // a b, back over b, c; CR to column 1: d; LF down a row at column 2: e.
  EXPECT_EQ(rig.Chars(1, 3, 3), "dc.");
  EXPECT_EQ(rig.Chars(1, 4, 3), ".e.");
  EXPECT_EQ(rig.pc.CursorColumn(), 3) << "the bell does not move the cursor";
  rig.pc.SetCursor(1, 5);
  rig.console.WriteText("\b");
  EXPECT_EQ(rig.pc.CursorColumn(), 1) << "backspace stops at column 1";
}

TEST(Console, ForegroundAndBackgroundSetters) {
  struct Case {
    uint8_t before;
    bool foreground;
    uint8_t colour;
    uint8_t after;
  };
  // A foreground replaces bit 7 too, taking it from bit 4 of the colour: 0x1E over 0x17 gives
  // 0x9E. A background uses the colour's low three bits and keeps bit 7: 0x0E over 0x87 gives
  // 0xE7.
  const Case cases[] = {
      {0x17, true, 0x0C, 0x1C}, {0x97, true, 0x03, 0x13}, {0x17, true, 0x1E, 0x9E},
      {0x07, false, 0x04, 0x47}, {0x87, false, 0x0E, 0xE7}, {0xF7, false, 0x00, 0x87},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.console.SetCurrentAttr(c.before);
    c.foreground ? rig.console.SetForeground(c.colour) : rig.console.SetBackground(c.colour);
    EXPECT_EQ(rig.console.CurrentAttr(), c.after)
        << std::hex << int{c.before} << (c.foreground ? " fg " : " bg ") << int{c.colour};
  }
}

TEST(Console, RandomDrawsBelowItsRange) {
  ScreenRig rig;
  rig.console.SeedRandom();
  bool saw_top = false;
  for (int i = 0; i < 5000; ++i) {
    const uint32_t r = rig.console.Random(15);
    ASSERT_LT(r, 15u);
    saw_top |= r == 14;
  }
  EXPECT_TRUE(saw_top);
}

TEST(Console, CtrlBreakWritesCaretCAndEndsWith255) {
  ScreenRig rig;
  rig.pc.SetCursor(5, 2);
  // The waiting key must be discarded, not returned, when the break is handled.
  rig.pc.PushKey('x');
  rig.pc.RaiseCtrlBreak();
  try {
    rig.console.ReadKey();
    FAIL() << "Ctrl-Break did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
  EXPECT_EQ(rig.Chars(5, 2, 2), "^C");
  EXPECT_EQ(rig.pc.CursorColumn(), 1);
  EXPECT_EQ(rig.pc.CursorRow(), 3);
  EXPECT_TRUE(rig.pc.KeyBufferEmpty());
}

TEST(Console, CtrlBreakAlsoStopsTheNextWrite) {
  ScreenRig rig;
  rig.pc.RaiseCtrlBreak();
  EXPECT_THROW(rig.console.WriteText("hello"), ProgramExit);
  // "^C" in column 1 shows the break is taken before any of "hello" is written.
  EXPECT_EQ(rig.Chars(1, 1, 3), "^C ");
}

}  // namespace
}  // namespace cellshow
