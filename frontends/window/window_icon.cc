#include "frontends/window/window_icon.h"

#include <algorithm>
#include <string_view>

#include "pixels/cursor_shape.h"
#include "pixels/text_cells.h"
#include "platform/pc_state.h"

namespace cellshow::window {
namespace {

struct Box {
  int x, y, width, height;
};

void Fill(pixels::Picture& icon, const Box& box, const Rgb& colour) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      uint8_t* p = icon.Row(y) + 4 * x;
      p[0] = colour.red;
      p[1] = colour.green;
      p[2] = colour.blue;
      p[3] = 0xFF;
    }
  }
}

}  // namespace

pixels::Picture WindowIcon() {
  pixels::Picture icon;
  icon.Resize(kIconSize, kIconSize, pixels::PixelFormat::kRgba32);
  std::fill(icon.pixels.begin(), icon.pixels.end(), 0);
  const Rgb grey{0xAA, 0xAA, 0xAA};
  const Rgb dark{0x55, 0x55, 0x55};
  Fill(icon, {2, 6, 60, 44}, grey);   // the monitor (the SVG rounds its corners)
  Fill(icon, {24, 50, 16, 6}, dark);  // its neck
  Fill(icon, {14, 56, 36, 4}, dark);  // its foot
  // The screen: "C:\>" in white on blue, and the player's cursor after it,
  // drawn as the VGA draws them, in the standard palette.
  const pixels::TextColours colours = pixels::TextColoursOf(StandardVgaPalette());
  const pixels::CellStyle style{pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32,
                                pixels::Bit7::kBlinkShown};
  Fill(icon, {6, 10, 52, 36}, colours[1]);
  constexpr std::string_view kPrompt = "C:\\> ";
  // The cells start half a pixel off the SVG's grid: at 9 and 20 here.
  for (size_t i = 0; i < kPrompt.size(); ++i) {
    uint8_t* cell = icon.Row(20) + 4 * (9 + 9 * static_cast<int>(i));
    pixels::DrawCell(static_cast<uint8_t>(kPrompt[i]), 0x1F, colours, style, cell, icon.Stride());
  }
  if (const auto lines = pixels::CursorLinesOfShape(0x0506)) {
    pixels::FillCellLines(lines->first_line, lines->last_line, colours[15], style,
                          icon.Row(20) + 4 * (9 + 36), icon.Stride());
  }
  return icon;
}

}  // namespace cellshow::window
