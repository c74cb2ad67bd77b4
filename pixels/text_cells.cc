#include "pixels/text_cells.h"

#include <bit>
#include <cstring>

#include "pixels/vga_font.h"

namespace cellshow::pixels {
namespace {

// A colour as one pixel's bytes in memory order (red first), alpha FFh.
struct PixelBytes {
  uint32_t packed = 0;
};

PixelBytes ToPixel(const Rgb& colour) {
  const std::array<uint8_t, 4> bytes = {colour.red, colour.green, colour.blue, 0xFF};
  PixelBytes pixel;
  std::memcpy(&pixel.packed, bytes.data(), sizeof pixel.packed);
  return pixel;
}

// For each glyph row byte, a mask per pixel (all ones where the pixel is
// lit), so that a row of pixels is chosen without a branch, 8 at a time.
using RowMasks = std::array<std::array<uint32_t, 8>, 256>;

constexpr RowMasks MakeRowMasks() {
  RowMasks masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) {
      masks[static_cast<size_t>(bits)][static_cast<size_t>(x)] =
          ((bits >> (7 - x)) & 1) != 0 ? 0xFFFFFFFFu : 0u;
    }
  }
  return masks;
}

constexpr RowMasks kRowMasks = MakeRowMasks();

// The same for 3-byte pixels, a mask byte per byte of 8 pixels.
using RowByteMasks = std::array<std::array<uint8_t, 24>, 256>;

constexpr RowByteMasks MakeRowByteMasks() {
  RowByteMasks masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < 24; ++i) {
      masks[static_cast<size_t>(bits)][static_cast<size_t>(i)] =
          ((bits >> (7 - i / 3)) & 1) != 0 ? 0xFF : 0;
    }
  }
  return masks;
}

constexpr RowByteMasks kRowByteMasks = MakeRowByteMasks();

// 8 pixels of 3 bytes in one colour. The bytes are taken as they lie in
// memory, never by shifting the word: a shift reads red from the low byte
// only where the machine is little-endian.
std::array<uint8_t, 24> EightPixels(uint32_t packed) {
  std::array<uint8_t, 4> pixel;
  std::memcpy(pixel.data(), &packed, pixel.size());
  std::array<uint8_t, 24> bytes;
  for (size_t i = 0; i < 24; ++i) bytes[i] = pixel[i % 3];
  return bytes;
}

// The inner loops, made once for each pixel size and cell width so that the
// copies are of fixed size; a pixel row is chosen from the two colours with
// masks, not branches.
template <int kCellWidth>
void DrawGlyph4(uint8_t character, const PixelBytes& foreground, const PixelBytes& background,
                uint8_t* out, size_t stride) {
  const uint32_t difference = foreground.packed ^ background.packed;
  for (int line = 0; line < kCellHeight; ++line) {
    // Bit 8 is the leftmost pixel of a 9-pixel cell; an 8-pixel cell drops
    // the 9th column.
    const uint32_t bits = NineColumnRow(character, line);
    const std::array<uint32_t, 8>& masks = kRowMasks[bits >> 1];
    std::array<uint32_t, 9> pixels;
    for (size_t x = 0; x < 8; ++x) pixels[x] = background.packed ^ (difference & masks[x]);
    pixels[8] = background.packed ^ (difference & (0u - (bits & 1u)));
    std::memcpy(out + static_cast<size_t>(line) * stride, pixels.data(), kCellWidth * 4);
  }
}

template <int kCellWidth>
void DrawGlyph3(uint8_t character, const PixelBytes& foreground, const PixelBytes& background,
                uint8_t* out, size_t stride) {
  const std::array<uint8_t, 24> back = EightPixels(background.packed);
  const std::array<uint8_t, 24> difference = EightPixels(foreground.packed ^ background.packed);
  for (int line = 0; line < kCellHeight; ++line) {
    const uint32_t bits = NineColumnRow(character, line);
    const std::array<uint8_t, 24>& masks = kRowByteMasks[bits >> 1];
    std::array<uint8_t, 24> row;
    for (size_t i = 0; i < 24; ++i) row[i] = back[i] ^ (difference[i] & masks[i]);
    uint8_t* p = out + static_cast<size_t>(line) * stride;
    std::memcpy(p, row.data(), 24);
    if constexpr (kCellWidth == 9) {
      const uint8_t ninth = (bits & 1u) != 0 ? 0xFF : 0;
      for (size_t i = 0; i < 3; ++i) p[24 + i] = back[i] ^ (difference[i] & ninth);
    }
  }
}

// For each 9-column glyph row (bit 8 the leftmost pixel), a nibble per
// pixel, all ones where it is lit: the leftmost pixel in the highest of 36
// bits, the 9th column in the lowest nibble.
using NibbleMasks = std::array<uint64_t, 512>;

constexpr NibbleMasks MakeNibbleMasks() {
  NibbleMasks masks{};
  for (int bits = 0; bits < 512; ++bits) {
    for (int x = 0; x < 9; ++x) {
      if (((bits >> (8 - x)) & 1) != 0) {
        masks[static_cast<size_t>(bits)] |= uint64_t{0xF} << (4 * (8 - x));
      }
    }
  }
  return masks;
}

constexpr NibbleMasks kNibbleMasks = MakeNibbleMasks();

// One colour number in each of the nibbles of a cell's pixels.
template <int kCellWidth>
constexpr uint64_t NibblesOf(uint8_t index) {
  constexpr uint64_t kOnes = kCellWidth == 9 ? 0x111111111u : 0x11111111u;
  return index * kOnes;
}

// Whole bytes in the order a PNG holds them, the highest first.
template <typename T>
void StoreHighFirst(uint8_t* out, T value) {
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(T) == 8) {
      value = __builtin_bswap64(value);
    } else {
      value = __builtin_bswap32(value);
    }
  }
  std::memcpy(out, &value, sizeof value);
}

// A row of cells as nibbles: each cell's pixels chosen from its two colours
// with masks. 9-pixel cells are drawn in pairs, 18 pixels to 9 whole bytes.
template <int kCellWidth>
void DrawIndexRow(std::span<const uint8_t> cells, Bit7 bit7, uint8_t* out, size_t stride) {
  constexpr size_t kCells = kScreenColumns;
  constexpr int kShift = 4 * (9 - kCellWidth);  // an 8-pixel cell drops the 9th column
  std::array<const GlyphRows*, kCells> glyphs{};
  std::array<uint8_t, kCells> codes{};
  std::array<uint64_t, kCells> backgrounds{};
  std::array<uint64_t, kCells> differences{};
  for (size_t cell = 0; cell < kCells; ++cell) {
    // Cells past the end of a short row are drawn blank.
    const bool given = cell * 2 + 1 < cells.size();
    codes[cell] = given ? cells[cell * 2] : 0;
    glyphs[cell] = &Glyph(codes[cell]);
    const CellColourIndices colours =
        ColourIndicesOfAttribute(given ? cells[cell * 2 + 1] : 0, bit7);
    backgrounds[cell] = NibblesOf<kCellWidth>(colours.background);
    differences[cell] = NibblesOf<kCellWidth>(colours.foreground ^ colours.background);
  }
  const auto nibbles = [&](size_t cell, int line) {
    const uint64_t mask = kNibbleMasks[NineColumnRow(*glyphs[cell], codes[cell], line)] >> kShift;
    return backgrounds[cell] ^ (differences[cell] & mask);
  };
  for (int line = 0; line < kCellHeight; ++line) {
    uint8_t* p = out + static_cast<size_t>(line) * stride;
    if constexpr (kCellWidth == 9) {
      for (size_t cell = 0; cell < kCells; cell += 2, p += 9) {
        const uint64_t left = nibbles(cell, line);  // 36 bits
        const uint64_t right = nibbles(cell + 1, line);
        StoreHighFirst(p, left << 28 | right >> 8);
        p[8] = static_cast<uint8_t>(right);
      }
    } else {
      for (size_t cell = 0; cell < kCells; ++cell, p += 4) {
        StoreHighFirst(p, static_cast<uint32_t>(nibbles(cell, line)));
      }
    }
  }
}

// One byte a pixel: the colours' first bytes (an index picture's colours
// hold the index there).
template <int kCellWidth>
void DrawGlyph1(uint8_t character, const PixelBytes& foreground, const PixelBytes& background,
                uint8_t* out, size_t stride) {
  std::array<uint8_t, 4> fore;
  std::array<uint8_t, 4> back;
  std::memcpy(fore.data(), &foreground.packed, fore.size());
  std::memcpy(back.data(), &background.packed, back.size());
  const auto difference = static_cast<uint8_t>(fore[0] ^ back[0]);
  for (int line = 0; line < kCellHeight; ++line) {
    const uint32_t bits = NineColumnRow(character, line);
    std::array<uint8_t, 9> pixels;
    for (size_t x = 0; x < 9; ++x) {
      const auto lit = static_cast<uint8_t>(0u - ((bits >> (8 - x)) & 1u));
      pixels[x] = static_cast<uint8_t>(back[0] ^ (difference & lit));
    }
    std::memcpy(out + static_cast<size_t>(line) * stride, pixels.data(), kCellWidth);
  }
}

void DrawGlyphInStyle(uint8_t character, const CellStyle& style, const PixelBytes& foreground,
                      const PixelBytes& background, uint8_t* out, size_t stride) {
  const bool nine = style.font_width == FontWidth::kNine;
  if (style.format == PixelFormat::kIndex8) {
    (nine ? DrawGlyph1<9> : DrawGlyph1<8>)(character, foreground, background, out, stride);
  } else if (style.format == PixelFormat::kRgb24) {
    (nine ? DrawGlyph3<9> : DrawGlyph3<8>)(character, foreground, background, out, stride);
  } else {
    (nine ? DrawGlyph4<9> : DrawGlyph4<8>)(character, foreground, background, out, stride);
  }
}

}  // namespace

TextColours TextColoursOf(const DacPalette& dac) {
  TextColours colours;
  for (int c = 0; c < 16; ++c) colours[static_cast<size_t>(c)] = TextColourRgb(dac, c);
  return colours;
}

TextColours IndexColours() {
  TextColours colours;
  for (int c = 0; c < 16; ++c) colours[static_cast<size_t>(c)] = Rgb{static_cast<uint8_t>(c), 0, 0};
  return colours;
}

void ExpandIndexRow(const uint8_t* indices, int width, const TextColours& colours, uint8_t* out) {
  std::array<uint32_t, 16> pixels;
  for (size_t c = 0; c < pixels.size(); ++c) pixels[c] = ToPixel(colours[c]).packed;
  for (int x = 0; x < width; ++x) {
    std::memcpy(out + static_cast<size_t>(x) * 4, &pixels[indices[x] & 0x0F], 4);
  }
}

uint16_t ColoursOfCells(std::span<const uint8_t> cells) {
  const TextColours numbers = IndexColours();
  unsigned used = 0;
  for (size_t i = 1; i < cells.size(); i += 2) {
    for (const Bit7 bit7 : {Bit7::kBlinkShown, Bit7::kBrightBackground}) {
      const CellColours c = ColoursOfAttribute(cells[i], numbers, bit7);
      used |= 1u << c.foreground.red | 1u << c.background.red;
    }
  }
  return static_cast<uint16_t>(used);
}

CellColourIndices ColourIndicesOfAttribute(uint8_t attribute, Bit7 bit7) {
  const int background = bit7 == Bit7::kBrightBackground ? attribute >> 4 : (attribute >> 4) & 7;
  const bool vanished = bit7 == Bit7::kBlinkHidden && (attribute & 0x80) != 0;
  const int foreground = vanished ? background : attribute & 0x0F;
  return {static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)};
}

CellColours ColoursOfAttribute(uint8_t attribute, const TextColours& colours, Bit7 bit7) {
  const CellColourIndices indices = ColourIndicesOfAttribute(attribute, bit7);
  return {colours[indices.foreground], colours[indices.background]};
}

void DrawCell(uint8_t character, uint8_t attribute, const TextColours& colours,
              const CellStyle& style, uint8_t* out, size_t stride) {
  const CellColours cell = ColoursOfAttribute(attribute, colours, style.bit7);
  DrawGlyphInStyle(character, style, ToPixel(cell.foreground), ToPixel(cell.background), out,
                   stride);
}

void DrawTextRow(std::span<const uint8_t> cells, const TextColours& colours,
                 const CellStyle& style, uint8_t* out, size_t stride) {
  // Colours resolved once per attribute, not once per cell: a row rarely
  // has more than a few.
  std::array<PixelBytes, 256> foregrounds;
  std::array<PixelBytes, 256> backgrounds;
  std::array<bool, 256> resolved{};
  const size_t cell_bytes =
      static_cast<size_t>(CellWidth(style.font_width)) * BytesPerPixel(style.format);
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    const uint8_t attribute = cells[i + 1];
    if (!resolved[attribute]) {
      const CellColours cell = ColoursOfAttribute(attribute, colours, style.bit7);
      foregrounds[attribute] = ToPixel(cell.foreground);
      backgrounds[attribute] = ToPixel(cell.background);
      resolved[attribute] = true;
    }
    DrawGlyphInStyle(cells[i], style, foregrounds[attribute], backgrounds[attribute],
                     out + i / 2 * cell_bytes, stride);
  }
}

void DrawTextRowIndices(std::span<const uint8_t> cells, FontWidth font_width, Bit7 bit7,
                        uint8_t* out, size_t stride) {
  if (font_width == FontWidth::kNine) {
    DrawIndexRow<9>(cells, bit7, out, stride);
  } else {
    DrawIndexRow<8>(cells, bit7, out, stride);
  }
}

void FillCellLines(int first_line, int last_line, const Rgb& colour, const CellStyle& style,
                   uint8_t* out, size_t stride) {
  const PixelBytes pixel = ToPixel(colour);
  const int bytes_per_pixel = BytesPerPixel(style.format);
  for (int line = first_line; line <= last_line; ++line) {
    uint8_t* p = out + static_cast<size_t>(line) * stride;
    for (int x = 0; x < CellWidth(style.font_width); ++x) {
      std::memcpy(p, &pixel.packed, static_cast<size_t>(bytes_per_pixel));
      p += bytes_per_pixel;
    }
  }
}

void FillCellLineIndices(int first_line, int last_line, uint8_t index, FontWidth font_width,
                         int column, uint8_t* out, size_t stride) {
  const int first_x = column * CellWidth(font_width);
  for (int line = first_line; line <= last_line; ++line) {
    uint8_t* p = out + static_cast<size_t>(line) * stride;
    for (int x = first_x; x < first_x + CellWidth(font_width); ++x) {
      uint8_t& pair = p[x / 2];
      pair = x % 2 == 0 ? static_cast<uint8_t>((pair & 0x0F) | index << 4)
                        : static_cast<uint8_t>((pair & 0xF0) | (index & 0x0F));
    }
  }
}

}  // namespace cellshow::pixels
