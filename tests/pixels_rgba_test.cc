// The 32-bit picture that the window and the browser draw, against the 24-bit
// one that `cellshow render` writes and the pixel tests check glyph for
// glyph: the same colour in every pixel, alpha always FFh, in 9- and 8-pixel
// cells, over a screen with every character (the line characters' 9th column
// among them) in blinking, bright-background and cursor frames; drawn whole
// and by the renderer that keeps its picture between frames.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pixels/screen_picture.h"

namespace cellshow::pixels {
namespace {

// Every character in a colour pair that differs (so that each lit pixel
// shows), many with bit 7 set; then random cells for the rest.
PcState BusyScreen(bool bright_background) {
  PcState state;
  std::mt19937 random(19);
  for (size_t cell = 0; cell < state.text.size() / 2; ++cell) {
    const auto code = static_cast<uint8_t>(cell < 256 ? cell : random());
    auto attribute = static_cast<uint8_t>(random());
    if ((attribute & 0x0F) == ((attribute >> 4) & 0x07)) attribute ^= 0x0F;
    state.text[cell * 2] = code;
    state.text[cell * 2 + 1] = attribute;
  }
  state.cursor_column = 40;  // on a line character
  state.cursor_row = 3;
  state.text[static_cast<size_t>(PcState::Offset(40, 3))] = 0xC5;
  state.text[static_cast<size_t>(PcState::Offset(40, 3)) + 1] = 0x9E;
  state.cursor_shape = 0x0A0F;  // a block over lines 10 to 15
  state.bright_background = bright_background;
  return state;
}

// The first pixel where the two pictures differ, or "" when none does.
std::string FirstDifference(const Picture& rgb, const Picture& rgba) {
  if (rgb.width != rgba.width || rgb.height != rgba.height) return "sizes differ";
  if (rgb.format != PixelFormat::kRgb24 || rgba.format != PixelFormat::kRgba32) {
    return "formats are not 24-bit and 32-bit";
  }
  for (int y = 0; y < rgb.height; ++y) {
    const uint8_t* three = rgb.Row(y);
    const uint8_t* four = rgba.Row(y);
    for (int x = 0; x < rgb.width; ++x, three += 3, four += 4) {
      if (three[0] != four[0] || three[1] != four[1] || three[2] != four[2] || four[3] != 0xFF) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return "";
}

// How many pixels of the 9th column differ from the cell's background, as a
// check that the screen exercises it (only C0h-DFh light it).
int LitNinthColumnPixels(const PcState& state, const Picture& rgb) {
  int lit = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint8_t attribute = state.AttrAt(column, row);
      const Rgb background = TextColourRgb(state.dac, (attribute >> 4) & 0x07);
      for (int line = 0; line < kCellHeight; ++line) {
        const Rgb pixel = rgb.PixelAt((column - 1) * 9 + 8, (row - 1) * kCellHeight + line);
        if (pixel != background) ++lit;
      }
    }
  }
  return lit;
}

struct Frame {
  bool bright_background;
  uint32_t frame;
  const char* what;
};

// Blinking characters shown and vanished, the cursor shown and hidden, and
// bit 7 as the background's intensity.
constexpr Frame kFrames[] = {
    {false, 0, "blink shown, cursor shown"},
    {false, 8, "blink shown, cursor hidden"},
    {false, 16, "blink hidden, cursor shown"},
    {false, 24, "blink hidden, cursor hidden"},
    {true, 0, "bright background, cursor shown"},
    {true, 8, "bright background, cursor hidden"},
};

constexpr FontWidth kWidths[] = {FontWidth::kNine, FontWidth::kEight};

TEST(RgbaPicture, EqualsTheRgbPictureInEveryPixel) {
  for (const Frame& f : kFrames) {
    const PcState state = BusyScreen(f.bright_background);
    for (const FontWidth width : kWidths) {
      const Picture rgb = RenderScreen(state, f.frame, {width, PixelFormat::kRgb24});
      const Picture rgba = RenderScreen(state, f.frame, {width, PixelFormat::kRgba32});
      EXPECT_EQ(FirstDifference(rgb, rgba), "") << f.what << ", " << CellWidth(width) << " wide";
    }
  }
}

// The 9th column is lit in many places, and the cursor and the blink change
// the picture between the frames compared: so that the comparison above
// covers them.
TEST(RgbaPicture, TheScreenComparedLightsTheNinthColumnBlinksAndShowsTheCursor) {
  const PcState state = BusyScreen(false);
  const Picture shown = RenderScreen(state, 0);
  EXPECT_GT(LitNinthColumnPixels(state, shown), 100);
  const Picture cursor_hidden = RenderScreen(state, 8);
  const Picture blink_hidden = RenderScreen(state, 24);
  const int cursor_x = 39 * 9;  // a pixel that the line character leaves dark
  const int cursor_y = 2 * kCellHeight + 12;
  EXPECT_NE(shown.PixelAt(cursor_x, cursor_y), cursor_hidden.PixelAt(cursor_x, cursor_y));
  EXPECT_NE(cursor_hidden, blink_hidden);
  EXPECT_NE(shown, RenderScreen(BusyScreen(true), 0));
}

// The window and the browser keep a picture between frames and redraw the
// cells that changed: that picture too, frame after frame, with text and
// cursor moving under it.
TEST(RgbaPicture, KeptPictureEqualsTheRgbOneFrameAfterFrame) {
  for (const FontWidth width : kWidths) {
    ScreenRenderer rgb(ScreenOptions{width, PixelFormat::kRgb24});
    ScreenRenderer rgba(ScreenOptions{width, PixelFormat::kRgba32});
    PcState state = BusyScreen(false);
    for (uint32_t frame = 0; frame < 40; ++frame) {
      if (frame % 5 == 0) {
        const auto cell = static_cast<size_t>(frame * 37 % (kScreenColumns * kScreenRows));
        state.text[cell * 2] = static_cast<uint8_t>(0xC0 + frame % 32);
        state.text[cell * 2 + 1] = static_cast<uint8_t>(0x8F - frame % 7);
        state.cursor_column = static_cast<int>(cell % kScreenColumns) + 1;
      }
      if (frame == 30) state.bright_background = true;
      rgb.Update(state, frame);
      rgba.Update(state, frame);
      ASSERT_EQ(FirstDifference(rgb.picture(), rgba.picture()), "")
          << "frame " << frame << ", " << CellWidth(width) << " wide";
    }
  }
}

}  // namespace
}  // namespace cellshow::pixels
