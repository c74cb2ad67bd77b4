#pragma once
// What the binary formats carry besides their cells: a palette of their own
// (16 colours of 6-bit DAC components, red, green, blue) and a font of their
// own. A presentation shows every picture in the VGA's 16 text colours and
// its font, so a palette is brought to the nearest text colours, and a font
// that is not the VGA's is left out; each with a warning that says so.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cellshow {

inline constexpr size_t kFilePaletteBytes = 16 * 3;

// For each colour of the file's palette, the text colour shown for it: among
// all 16 in the foreground (and in the background with bright backgrounds),
// among the 8 dark ones in a blinking background.
struct PaletteMapping {
  std::array<uint8_t, 16> foreground{};
  std::array<uint8_t, 8> blink_background{};
  bool standard = true;  // the palette is the VGA's own: nothing changes
};

PaletteMapping MapFilePalette(std::span<const uint8_t, kFilePaletteBytes> palette);

// Rewrites the attributes of whole rows of cells through `mapping`. Returns
// the warning to give, or "" when the palette is the VGA's.
std::string ApplyFilePalette(const PaletteMapping& mapping, bool bright_backgrounds,
                             std::vector<uint8_t>& cells);

// The warning for a font of `glyph_rows`-row glyphs (256 of them, `font`
// their bytes, the top row first): "" when it is the VGA's 8x16 font.
std::string FontWarning(std::span<const uint8_t> font, int glyph_rows, int glyph_count);

}  // namespace cellshow
