#pragma once
// Text cells drawn as the VGA draws them in text mode 3: 16 scan lines of the
// glyph, 8 or 9 pixels wide, in the cell's foreground and background colour.
//
// Attribute byte: bits 0-3 foreground, 4-6 background, 7 either the blink bit
// or the background's intensity (mode 1003h). In blink mode the blinking
// characters show in one phase and in the other their foreground is drawn as
// the background; the background itself only ever has colours 0-7.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pixels/picture.h"
#include "platform/dac_colour.h"

namespace cellshow::pixels {

inline constexpr int kCellHeight = 16;

enum class FontWidth : uint8_t { kEight = 8, kNine = 9 };

constexpr int CellWidth(FontWidth width) { return static_cast<int>(width); }
// A screen row of 80 cells: 720 pixels, or 640 with 8-pixel cells.
constexpr int RowWidth(FontWidth width) { return kScreenColumns * CellWidth(width); }

// What attribute bit 7 does in the frame being drawn.
enum class Bit7 : uint8_t {
  kBlinkShown,        // blink mode, blinking characters in their visible phase
  kBlinkHidden,       // blink mode, the phase where they vanish
  kBrightBackground,  // background colours 8-15
};

// The 16 text colours through the attribute controller and the DAC.
using TextColours = std::array<Rgb, 16>;
TextColours TextColoursOf(const DacPalette& dac);
// The colours an index picture (PixelFormat::kIndex8) is drawn with: colour
// c as the byte c, whatever the DAC holds.
TextColours IndexColours();
// One row of an index picture in `colours`, as 32-bit RGBA pixels: the
// bytes the RGBA picture of the same screen has.
void ExpandIndexRow(const uint8_t* indices, int width, const TextColours& colours, uint8_t* out);
// The colours cells (character, attribute pairs) can show, in any blink
// phase and either meaning of bit 7, the cursor's included: bit c for colour
// c. A row drawn needs painting again when one of these changes.
uint16_t ColoursOfCells(std::span<const uint8_t> cells);

struct CellStyle {
  FontWidth font_width = FontWidth::kNine;
  PixelFormat format = PixelFormat::kRgb24;
  Bit7 bit7 = Bit7::kBlinkShown;
};

// The text colour numbers (0-15) of an attribute's two colours.
struct CellColourIndices {
  uint8_t foreground = 0;
  uint8_t background = 0;
};
CellColourIndices ColourIndicesOfAttribute(uint8_t attribute, Bit7 bit7);

struct CellColours {
  Rgb foreground;
  Rgb background;
};
CellColours ColoursOfAttribute(uint8_t attribute, const TextColours& colours, Bit7 bit7);

// Draws one cell with its top-left pixel at `out`; pixel rows are `stride`
// bytes apart.
void DrawCell(uint8_t character, uint8_t attribute, const TextColours& colours,
              const CellStyle& style, uint8_t* out, size_t stride);

// Draws a row of cells (character, attribute pairs) side by side: the 16
// pixel rows of one text row.
void DrawTextRow(std::span<const uint8_t> cells, const TextColours& colours,
                 const CellStyle& style, uint8_t* out, size_t stride);

// The same row as text colour numbers rather than colours: 4 bits a pixel,
// two pixels a byte, the left one in the high half (the rows of a PNG of
// the 16 text colours, drawn with no colour looked up or packed afterwards).
// A row of 720 pixels is 360 bytes.
void DrawTextRowIndices(std::span<const uint8_t> cells, FontWidth font_width, Bit7 bit7,
                        uint8_t* out, size_t stride);
// The bytes of a row of `pixels` such indices.
constexpr size_t IndexRowBytes(int pixels) { return (static_cast<size_t>(pixels) + 1) / 2; }

// Fills scan lines first_line to last_line of a cell with `colour` across its
// whole width (the text cursor).
void FillCellLines(int first_line, int last_line, const Rgb& colour, const CellStyle& style,
                   uint8_t* out, size_t stride);
// The same in a row drawn as indices: the cell in `column` (0-79) of the
// row at `out`.
void FillCellLineIndices(int first_line, int last_line, uint8_t index, FontWidth font_width,
                         int column, uint8_t* out, size_t stride);

}  // namespace cellshow::pixels
