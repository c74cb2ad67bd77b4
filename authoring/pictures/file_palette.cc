/*
 * Brings a picture with its own palette or font to what a presentation can show. MapFilePalette
 * works out the nearest text colours once, and ApplyFilePalette then rewrites the attribute bytes
 * in place by table lookup. An empty string from ApplyFilePalette or FontWarning means there is
 * nothing to report.
 */
#include "authoring/pictures/file_palette.h"

#include "authoring/pictures/colour_match.h"
#include "pixels/vga_font.h"
#include "platform/dac_colour.h"

namespace cellshow {
namespace {

Rgb PaletteColour(std::span<const uint8_t, kFilePaletteBytes> palette, int index) {
  const size_t at = static_cast<size_t>(index) * 3;
  return {DacComponentTo8Bit(palette[at]), DacComponentTo8Bit(palette[at + 1]),
          DacComponentTo8Bit(palette[at + 2])};
}

}  // namespace

PaletteMapping MapFilePalette(std::span<const uint8_t, kFilePaletteBytes> palette) {
  PaletteMapping mapping;
  const DacPalette vga = StandardVgaPalette();
  for (int c = 0; c < 16; ++c) {
    const Rgb colour = PaletteColour(palette, c);
    // Compared after widening to 8 bits; one differing entry is enough to send every attribute
    // through the mapping.
    if (colour != TextColourRgb(vga, c)) mapping.standard = false;
    mapping.foreground[static_cast<size_t>(c)] = NearestTextColour(colour);
    // Held to 0-7, because bit 3 of a background would land on attribute bit 7 and switch on
    // blinking.
    if (c < 8) mapping.blink_background[static_cast<size_t>(c)] = NearestTextColour(colour, 8);
  }
  return mapping;
}

std::string ApplyFilePalette(const PaletteMapping& mapping, bool bright_backgrounds,
                             std::vector<uint8_t>& cells) {
  if (mapping.standard) return "";
  for (size_t i = 1; i < cells.size(); i += 2) {
    const uint8_t attribute = cells[i];
    const uint8_t foreground = mapping.foreground[attribute & 0x0F];
    uint8_t background = 0;
    if (bright_backgrounds) {
      background = static_cast<uint8_t>(mapping.foreground[attribute >> 4] << 4);
    } else {
      // Bit 7 is the blink here, not part of the colour: 0x9E keeps its 0x80 and looks up
      // background 9 & 7 = 1.
      background = static_cast<uint8_t>(mapping.blink_background[(attribute >> 4) & 0x07] << 4 |
                                         (attribute & 0x80));
    }
    cells[i] = static_cast<uint8_t>(foreground | background);
  }
  return "has a palette of its own, which a presentation does not show: its colours were "
         "mapped to the nearest of the 16 text colours";
}

std::string FontWarning(std::span<const uint8_t> font, int glyph_rows, int glyph_count) {
  bool vga = glyph_rows == pixels::kGlyphRows && glyph_count == pixels::kGlyphCount;
  // Font bytes are read only when the dimensions match, so `font` must then hold kGlyphRows *
  // kGlyphCount bytes. The break leaves the inner loop, and `vga` ends the outer one.
  for (int code = 0; vga && code < pixels::kGlyphCount; ++code) {
    const pixels::GlyphRows& glyph = pixels::Glyph(static_cast<uint8_t>(code));
    for (int row = 0; row < pixels::kGlyphRows; ++row) {
      if (font[static_cast<size_t>(code * pixels::kGlyphRows + row)] !=
          glyph[static_cast<size_t>(row)]) {
        vga = false;
        break;
      }
    }
  }
  if (vga) return "";
  return "has a font of its own (" + std::to_string(glyph_count) + " characters of 8x" +
         std::to_string(glyph_rows) +
         "), which is not shown: a presentation shows every picture in the VGA's font";
}

}  // namespace cellshow
