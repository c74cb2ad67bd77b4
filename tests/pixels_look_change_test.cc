// When a picture that nobody changes next looks different: the frames a
// front end sleeps until.

#include "pixels/look_change.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace cellshow::pixels {
namespace {

// The 20h bit in the high byte turns the cursor off, so 2607h gives nothing to wake for; 0506h
// below leaves it on.
constexpr uint16_t kHiddenCursor = 0x2607;
constexpr uint16_t kUnderline = 0x0506;

// The cursor sits on the first cell, and text[1] is that same cell's attribute: 87h is colour 7
// with bit 7 set, which blinks only while bright_background is false.
PcState Screen(uint16_t cursor_shape, bool blinking_character, bool bright_background) {
  PcState state;
  state.cursor_shape = cursor_shape;
  state.cursor_column = 1;
  state.cursor_row = 1;
  if (blinking_character) state.text[1] = 0x87;
  state.bright_background = bright_background;
  return state;
}

TEST(LookChangeTest, WakesOnlyForWhatBlinksOnTheTurnOfItsPhase) {
  struct Case {
    std::string what;
    PcState state;
    // 64 bits wide, as the last case starts past 2^32 and a frame cut to 32 bits would give 16.
    uint64_t frame;
    // The next multiple of 16 for characters or 8 for the cursor, strictly after frame: from 16 a
    // character gives 32, not 16. With both, the earlier one wins.
    std::optional<uint64_t> want;
  };
  const Case cases[] = {
      {"nothing blinks", Screen(kHiddenCursor, false, false), 5, std::nullopt},
      {"a blinking character", Screen(kHiddenCursor, true, false), 5, 16},
      {"a blinking character, on a turn", Screen(kHiddenCursor, true, false), 16, 32},
      {"bit 7 a bright background", Screen(kHiddenCursor, true, true), 5, std::nullopt},
      {"the cursor", Screen(kUnderline, false, true), 5, 8},
      {"the cursor, on a turn", Screen(kUnderline, false, true), 8, 16},
      {"the cursor and a blinking character", Screen(kUnderline, true, false), 9, 16},
      {"the cursor off the screen", [] {
         PcState state = Screen(kUnderline, false, false);
         // Row 26, one past the last of the 1-based rows: a cursor switched on but not drawn wakes
         // nobody.
         state.cursor_row = kScreenRows + 1;
         return state;
       }(), 5, std::nullopt},
      {"far into a run", Screen(kHiddenCursor, true, false), (uint64_t{1} << 32) + 3,
       (uint64_t{1} << 32) + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NextLookChange(c.state, c.frame), c.want);
    // The caller may pass in the scan's result, and the answer must stay the same.
    EXPECT_EQ(NextLookChange(c.state, AnyBlinkingCharacter(c.state), c.frame), c.want);
  }
}

TEST(LookChangeTest, BlinkingCharactersAnywhereOnTheScreen) {
  PcState state;
  EXPECT_FALSE(AnyBlinkingCharacter(state));
  state.text[kScreenBytes - 1] = 0x80;  // the last cell's attribute
  EXPECT_TRUE(AnyBlinkingCharacter(state));
  state.text[kScreenBytes - 2] = 0xff;  // a character byte blinks nothing
  // Every bit but 7 is set, so only bit 7 can count as blinking.
  state.text[kScreenBytes - 1] = 0x7f;
  EXPECT_FALSE(AnyBlinkingCharacter(state));
}

}  // namespace
}  // namespace cellshow::pixels
