#include "pixels/vga_font.h"

#include <cstddef>

namespace cellshow::pixels {
namespace {

// The 8x16 font of code page 865, read from the font file at build time.
constexpr std::array<uint8_t, kGlyphCount * kGlyphRows> kCp865Rows = {
#include "pixels/cp865_font.inc"
};

struct GlyphDifference {
  uint8_t code = 0;
  GlyphRows rows{};
};

// Where the VGA's code page 437 font differs from that file, glyph for glyph
// (each checked against an independent renderer of the VGA font): code page
// 865 has o slash, O slash and the currency sign where 437 has the cent
// sign, the yen sign and the right-pointing double angle quotation mark; and
// the console font draws the ring-A with its bar one line lower than the VGA.
constexpr std::array<GlyphDifference, 4> kCp437Differences = {{
    {0x8F,  // A with ring above
     {0b00111000, 0b01101100, 0b00111000, 0b00010000, 0b00111000, 0b01101100, 0b11000110,
      0b11111110, 0b11000110, 0b11000110, 0b11000110, 0b11000110, 0b00000000, 0b00000000,
      0b00000000, 0b00000000}},
    {0x9B,  // cent sign
     {0b00000000, 0b00011000, 0b00011000, 0b01111100, 0b11000110, 0b11000000, 0b11000000,
      0b11000000, 0b11000110, 0b01111100, 0b00011000, 0b00011000, 0b00000000, 0b00000000,
      0b00000000, 0b00000000}},
    {0x9D,  // yen sign
     {0b00000000, 0b00000000, 0b01100110, 0b01100110, 0b00111100, 0b00011000, 0b01111110,
      0b00011000, 0b01111110, 0b00011000, 0b00011000, 0b00011000, 0b00000000, 0b00000000,
      0b00000000, 0b00000000}},
    {0xAF,  // right-pointing double angle quotation mark
     {0b00000000, 0b00000000, 0b00000000, 0b00000000, 0b00000000, 0b11011000, 0b01101100,
      0b00110110, 0b01101100, 0b11011000, 0b00000000, 0b00000000, 0b00000000, 0b00000000,
      0b00000000, 0b00000000}},
}};

constexpr std::array<GlyphRows, kGlyphCount> BuildCp437Font() {
  std::array<GlyphRows, kGlyphCount> font{};
  for (size_t code = 0; code < kGlyphCount; ++code) {
    for (size_t row = 0; row < kGlyphRows; ++row) {
      font[code][row] = kCp865Rows[code * kGlyphRows + row];
    }
  }
  for (const GlyphDifference& difference : kCp437Differences) font[difference.code] = difference.rows;
  return font;
}

constexpr std::array<GlyphRows, kGlyphCount> kFont = BuildCp437Font();

}  // namespace

const GlyphRows& Glyph(uint8_t code) { return kFont[code]; }

uint16_t NineColumnRow(uint8_t code, int row) { return NineColumnRow(kFont[code], code, row); }

}  // namespace cellshow::pixels
