// Text rows drawn as colour numbers, 4 bits a pixel (the rows of the PNGs
// `cellshow render` writes), against the same rows drawn in colours (which
// the comparison with ansilove checks glyph for glyph): every character in
// every attribute, in 9- and 8-pixel cells, in both blink phases and with
// bright backgrounds; and the cursor's scan lines in cells that begin in the
// middle of a byte.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "bench/cell_fixtures.h"
#include "pixels/text_cells.h"

namespace cellshow::pixels {
namespace {

// Colours that tell every text colour apart by its red byte alone.
TextColours Numbered() {
  TextColours colours;
  for (size_t c = 0; c < colours.size(); ++c) {
    colours[c] = Rgb{static_cast<uint8_t>(c * 16 + 1), static_cast<uint8_t>(200 - c), 7};
  }
  return colours;
}

uint8_t IndexAt(const uint8_t* row, int x) {
  return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
}

// The first pixel of 16 rows where the indices do not name the colour
// drawn, or "".
std::string FirstDifference(const std::vector<uint8_t>& rgb, size_t rgb_stride,
                            const std::vector<uint8_t>& indices, size_t index_stride, int width,
                            const TextColours& colours) {
  for (int line = 0; line < kCellHeight; ++line) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = rgb.data() + static_cast<size_t>(line) * rgb_stride + x * 3;
      const Rgb drawn{pixel[0], pixel[1], pixel[2]};
      const uint8_t index = IndexAt(indices.data() + static_cast<size_t>(line) * index_stride, x);
      if (colours[index] != drawn) {
        return "line " + std::to_string(line) + ", pixel " + std::to_string(x) + ": index " +
               std::to_string(index);
      }
    }
  }
  return "";
}

struct Drawn {
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> indices;
  size_t rgb_stride = 0;
  size_t index_stride = 0;
  int width = 0;
};

Drawn DrawBoth(std::span<const uint8_t> row, FontWidth font_width, Bit7 bit7,
               const TextColours& colours) {
  Drawn d;
  d.width = RowWidth(font_width);
  d.rgb_stride = static_cast<size_t>(d.width) * 3;
  d.index_stride = IndexRowBytes(d.width);
  d.rgb.assign(d.rgb_stride * kCellHeight, 0);
  // Filled with a pattern, so that a pixel left undrawn shows.
  d.indices.assign(d.index_stride * kCellHeight, 0xA5);
  DrawTextRow(row, colours, {font_width, PixelFormat::kRgb24, bit7}, d.rgb.data(), d.rgb_stride);
  DrawTextRowIndices(row, font_width, bit7, d.indices.data(), d.index_stride);
  return d;
}

constexpr FontWidth kWidths[] = {FontWidth::kNine, FontWidth::kEight};
constexpr Bit7 kBit7s[] = {Bit7::kBlinkShown, Bit7::kBlinkHidden, Bit7::kBrightBackground};

TEST(IndexedRow, NamesTheColourOfEveryPixelDrawnInColour) {
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  const TextColours colours = Numbered();
  for (const FontWidth width : kWidths) {
    for (const Bit7 bit7 : kBit7s) {
      for (size_t at = 0; at < cells.size(); at += kRowBytes) {
        const Drawn d = DrawBoth(std::span(cells).subspan(at, kRowBytes), width, bit7, colours);
        ASSERT_EQ(FirstDifference(d.rgb, d.rgb_stride, d.indices, d.index_stride, d.width, colours),
                  "")
            << "row " << at / kRowBytes << ", " << CellWidth(width) << " wide, bit 7 mode "
            << static_cast<int>(bit7);
      }
    }
  }
}

TEST(IndexedRow, CursorLinesEqualTheCursorDrawnInColour) {
  std::vector<uint8_t> row;
  for (int cell = 0; cell < kScreenColumns; ++cell) {
    row.insert(row.end(),
               {static_cast<uint8_t>(0xB0 + cell % 40), static_cast<uint8_t>(0x1E + cell)});
  }
  const TextColours colours = Numbered();
  struct Case {
    int column;  // 0-79
    int first_line;
    int last_line;
    uint8_t colour;
  };
  // A cell at an even and at an odd pixel, the last, one line and all.
  const Case cases[] = {{0, 13, 14, 15}, {1, 0, 15, 4}, {2, 8, 15, 0},
                        {39, 5, 5, 9},   {78, 0, 1, 7}, {79, 13, 14, 12}};
  for (const FontWidth width : kWidths) {
    for (const Case& c : cases) {
      Drawn d = DrawBoth(row, width, Bit7::kBlinkShown, colours);
      const CellStyle style{width, PixelFormat::kRgb24, Bit7::kBlinkShown};
      FillCellLines(c.first_line, c.last_line, colours[c.colour], style,
                    d.rgb.data() + static_cast<size_t>(c.column) * CellWidth(width) * 3,
                    d.rgb_stride);
      FillCellLineIndices(c.first_line, c.last_line, c.colour, width, c.column, d.indices.data(),
                          d.index_stride);
      EXPECT_EQ(FirstDifference(d.rgb, d.rgb_stride, d.indices, d.index_stride, d.width, colours),
                "")
          << "column " << c.column << ", " << CellWidth(width) << " wide";
    }
  }
}

}  // namespace
}  // namespace cellshow::pixels
