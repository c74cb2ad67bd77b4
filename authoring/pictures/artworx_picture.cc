// Artworx (.adf): a version byte, the EGA's 64-colour palette (6-bit red,
// green, blue each), a font of 256 characters of 16 rows, then the cells,
// rows of 80 as the screen holds them, and maybe a SAUCE record. The 16 text
// colours are the palette's entries 0-5, 20, 7 and 56-63, as the attribute
// controller picks them (kTextColourDacIndex). The editor drew with bright backgrounds.

#include <array>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/file_palette.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"
#include "platform/pc_state.h"

namespace cellshow {
namespace {

constexpr size_t kPaletteBytes = 64 * 3;
constexpr size_t kFontBytes = 256 * 16;
constexpr size_t kCellsStart = 1 + kPaletteBytes + kFontBytes;

}  // namespace

DecodedPicture DecodeArtworxPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options) {
  const SauceSplit split = SplitSauceBinary(bytes);
  std::span<const uint8_t> data = split.data;
  if (data.size() < kCellsStart) {
    throw ToolError("is too short for an Artworx file: " + std::to_string(data.size()) +
                    " bytes, where the version, palette and font take " +
                    std::to_string(kCellsStart));
  }
  const int width = ArtColumns(split, options);
  std::span<const uint8_t> cells = data.subspan(kCellsStart);
  const size_t row_bytes = static_cast<size_t>(width) * 2;
  // The end-of-file byte that editors put before the record.
  if (split.sauce && cells.size() % row_bytes == 1 && cells.back() == 0x1A) {
    cells = cells.first(cells.size() - 1);
  }
  if (cells.size() % row_bytes != 0) {
    throw ToolError("holds " + std::to_string(cells.size()) + " bytes of cells from byte offset " +
                    std::to_string(kCellsStart) + ", which is not a whole number of " +
                    std::to_string(row_bytes) + "-byte rows (" + std::to_string(width) +
                    " columns)");
  }
  DecodedPicture picture = ScreenRowsOf(cells, width);
  if (data[0] != 1) {
    picture.warnings.push_back("is Artworx version " + std::to_string(data[0]) +
                               "; version 1 is the one known, and it was read as that");
  }
  picture.ice_colors = options.ice_colors.value_or(true);
  std::array<uint8_t, kFilePaletteBytes> palette{};
  for (size_t c = 0; c < kTextColourDacIndex.size(); ++c) {
    for (size_t k = 0; k < 3; ++k) palette[c * 3 + k] = data[1 + kTextColourDacIndex[c] * 3 + k];
  }
  std::string warning = ApplyFilePalette(MapFilePalette(palette), picture.ice_colors, picture.cells);
  if (!warning.empty()) picture.warnings.push_back(std::move(warning));
  warning = FontWarning(data.subspan(1 + kPaletteBytes, kFontBytes), 16, 256);
  if (!warning.empty()) picture.warnings.push_back(std::move(warning));
  return picture;
}

}  // namespace cellshow
