// Colours from the virtual DAC to the terminal: the nearest xterm colour and
// the SGR parameters.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/scripted_frontend.h"
#include "frontends/terminal/colour.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

// Takes 0xRRGGBB; each cast keeps the low byte of the shifted value, so 0xAA5500 gives 0xAA, 0x55
// and 0x00.
Rgb Hex(uint32_t value) {
  return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value)};
}

// The fixed part of the xterm palette, made independently of the code under
// test.
Rgb ReferenceXterm(int index) {
  // The grey ramp, in steps of 10: 232 gives 8 and 255 gives 238 (0xEE).
  if (index >= 232) {
    const auto g = static_cast<uint8_t>(index * 10 - 2312);
    return Rgb{g, g, g};
  }
  // The 6x6x6 cube has the levels 0, 95, 135, 175, 215 and 255. Index 196 is cube position 180,
  // with steps 5, 0, 0, hence pure red. Indexes below 16 do not belong here.
  auto level = [](int step) { return static_cast<uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
  const int cube = index - 16;
  return Rgb{level(cube / 36), level((cube / 6) % 6), level(cube % 6)};
}

// Squared distance, enough for comparing; its maximum of 3 x 255 x 255 fits an int easily.
int Distance(const Rgb& a, const Rgb& b) {
  const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

TEST(ColourTest, XtermPaletteEntries) {
  for (int index = 16; index < 256; ++index) {
    EXPECT_EQ(Xterm256Rgb(index), ReferenceXterm(index)) << "index " << index;
  }
  EXPECT_EQ(Xterm256Rgb(16), Hex(0x000000));
  EXPECT_EQ(Xterm256Rgb(196), Hex(0xFF0000));
  EXPECT_EQ(Xterm256Rgb(231), Hex(0xFFFFFF));
  EXPECT_EQ(Xterm256Rgb(232), Hex(0x080808));
  EXPECT_EQ(Xterm256Rgb(255), Hex(0xEEEEEE));
}

TEST(ColourTest, NearestXtermColourForKnownValues) {
  struct Case {
    uint32_t rgb;
    int index;
  };
  // Greys can fall to either part of the palette: 0xAAAAAA (170) is 2 per channel from ramp entry
  // 248 (168) but 5 from the cube level 175.
  const Case cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xAA0000, 124}, {0x0000AA, 19},  {0xAA5500, 130},
      {0xAAAAAA, 248}, {0x555555, 240}, {0x808080, 244}, {0x080808, 232}, {0xFF5555, 203},
      {0x55FF55, 83},  {0xFFFF55, 227}, {0x5555FF, 63},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestXterm256(Hex(c.rgb)), c.index) << std::hex << c.rgb;
  }
}

TEST(ColourTest, NearestXtermColourIsNeverBeaten) {
  // A sweep over the colour space: no entry of 16-255 is nearer.
  for (int r = 0; r < 256; r += 17) {
    for (int g = 0; g < 256; g += 51) {
      for (int b = 0; b < 256; b += 15) {
        const Rgb want{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        int best = INT_MAX;
        for (int i = 16; i < 256; ++i) best = std::min(best, Distance(ReferenceXterm(i), want));
        const int got = NearestXterm256(want);
        // Fatal checks, since ReferenceXterm below is valid only for this range.
        ASSERT_GE(got, 16);
        ASSERT_LE(got, 255);
        // Distances are compared, not indexes, so that either of two equally near entries passes.
        EXPECT_EQ(Distance(ReferenceXterm(got), want), best) << r << "," << g << "," << b;
      }
    }
  }
}

TEST(ColourTest, ColourModeFromColorterm) {
  struct Case {
    const char* value;
    ColourMode mode;
  };
  // An empty or unknown value counts the same as an unset one.
  const Case cases[] = {{"truecolor", ColourMode::kTrueColour}, {"24bit", ColourMode::kTrueColour},
                        {nullptr, ColourMode::kPalette256},     {"", ColourMode::kPalette256},
                        {"256", ColourMode::kPalette256},       {"yes", ColourMode::kPalette256}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColourModeFromColorterm(c.value), c.mode) << (c.value ? c.value : "(unset)");
  }
}

TEST(ColourTest, SgrParameters) {
  struct Case {
    bool background;
    uint32_t rgb;
    ColourMode mode;
    std::string want;
  };
  // In palette mode 0xAA0000 becomes 124, which is cube position 108 and the colour 175, 0, 0.
  const Case cases[] = {
      {false, 0xAA0000, ColourMode::kTrueColour, "38;2;170;0;0"},
      {true, 0x0055FF, ColourMode::kTrueColour, "48;2;0;85;255"},
      {false, 0xAA0000, ColourMode::kPalette256, "38;5;124"},
      {true, 0xFFFFFF, ColourMode::kPalette256, "48;5;231"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendSgrColour(out, c.background, ResolveColour(Hex(c.rgb), c.mode));
    EXPECT_EQ(out, c.want);
  }
  // In palette mode two colours that land on one entry are the same colour.
  EXPECT_EQ(ResolveColour(Hex(0xAA0000), ColourMode::kPalette256),
            ResolveColour(Hex(0xAC0101), ColourMode::kPalette256));
  // The same pair stays distinct in 24-bit mode, where nothing is rounded.
  EXPECT_NE(ResolveColour(Hex(0xAA0000), ColourMode::kTrueColour),
            ResolveColour(Hex(0xAC0101), ColourMode::kTrueColour));
}

}  // namespace
}  // namespace cellshow::terminal
