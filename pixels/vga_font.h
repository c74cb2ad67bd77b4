#pragma once
// The VGA's 8x16 text font in code page 437: 256 glyphs of 16 rows, the top
// row first, bit 7 of a row byte the leftmost pixel.
//
// Character cells of text mode 3 are 9 pixels wide: the font gives 8, and the
// 9th column repeats the 8th for C0h-DFh (the line-drawing characters, so
// that lines join across cells) and is background for every other code.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cellshow::pixels {

inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphCount = 256;

using GlyphRows = std::array<uint8_t, kGlyphRows>;

// The glyph of character byte `code`.
const GlyphRows& Glyph(uint8_t code);

constexpr bool RepeatsEighthColumn(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// Row `row` of `code` as a 9-pixel cell: bit 8 is the leftmost pixel, bit 0
// the 9th column. An 8-pixel cell is this shifted right by one.
uint16_t NineColumnRow(uint8_t code, int row);
// The same from the glyph of `code`, for loops that look it up once.
constexpr uint16_t NineColumnRow(const GlyphRows& glyph, uint8_t code, int row) {
  const uint8_t bits = glyph[static_cast<size_t>(row)];
  const uint16_t ninth = RepeatsEighthColumn(code) ? (bits & 1) : 0;
  return static_cast<uint16_t>((bits << 1) | ninth);
}

}  // namespace cellshow::pixels
