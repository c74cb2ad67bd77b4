// iCE Draw (.idf): a 12-byte header (04h "1.4", then the window's left,
// top, right and bottom cells, 16 bits each), the cells with runs (the pair
// 01h 00h is followed by a 16-bit count and the character and attribute it
// repeats; any other pair is one cell), then a font of 256 characters of 16
// rows and a palette of 16 colours (6-bit red, green, blue) at the very end,
// before any SAUCE record. The cells fill rows as wide as the window, left to
// right; the editor drew with bright backgrounds.

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/file_palette.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kFontBytes = 256 * 16;
constexpr size_t kTrailerBytes = kFontBytes + kFilePaletteBytes;

uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Counts the cells of the runs, so that the rows are known (and checked
// against the limit) before any is allocated, then lays them out.
template <typename Put>
uint64_t ForEachCell(std::span<const uint8_t> runs, Put&& put) {
  uint64_t cell = 0;
  size_t at = 0;
  while (at + 1 < runs.size()) {
    if (runs[at] == 0x01 && runs[at + 1] == 0x00) {
      if (at + 6 > runs.size()) {
        throw ToolError("has a run cut off by the font at byte offset " +
                        std::to_string(kHeaderBytes + at));
      }
      const uint16_t count = ReadU16(runs.data() + at + 2);
      put(cell, count, runs[at + 4], runs[at + 5]);
      cell += count;
      at += 6;
    } else {
      put(cell, 1, runs[at], runs[at + 1]);
      ++cell;
      at += 2;
    }
  }
  return cell;
}

}  // namespace

DecodedPicture DecodeIceDrawPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options) {
  const std::span<const uint8_t> data = SplitSauceBinary(bytes).data;
  if (data.size() < kHeaderBytes + kTrailerBytes || data[0] != 0x04 || data[1] != '1' ||
      data[2] != '.' || data[3] != '4') {
    throw ToolError("is not an iCE Draw file: it does not start with 04h \"1.4\" or is shorter "
                    "than its header, font and palette (" +
                    std::to_string(kHeaderBytes + kTrailerBytes) + " bytes)");
  }
  const int left = ReadU16(data.data() + 4);
  const int right = ReadU16(data.data() + 8);
  if (right < left || right - left + 1 > kMaxPictureWidth) {
    throw ToolError("gives a window from column " + std::to_string(left) + " to " +
                    std::to_string(right) + "; a picture is 1 to " +
                    std::to_string(kMaxPictureWidth) + " columns wide");
  }
  const int width = right - left + 1;
  const std::span<const uint8_t> runs =
      data.subspan(kHeaderBytes, data.size() - kHeaderBytes - kTrailerBytes);
  const uint64_t cells = ForEachCell(runs, [](uint64_t, uint16_t, uint8_t, uint8_t) {});
  const uint64_t rows = (cells + static_cast<uint64_t>(width) - 1) / static_cast<uint64_t>(width);
  CheckPictureRows(rows);
  // Only the first 80 columns are kept: a cell past them is skipped, and so
  // is the rest of its row.
  DecodedPicture picture;
  picture.cells = BlankRows(static_cast<int>(rows));
  const auto row_width = static_cast<uint64_t>(width);
  ForEachCell(runs, [&](uint64_t first, uint16_t count, uint8_t character, uint8_t attribute) {
    for (uint64_t cell = first; cell < first + count;) {
      const uint64_t column = cell % row_width;
      if (column >= static_cast<uint64_t>(kScreenColumns)) {
        cell += row_width - column;
        continue;
      }
      const size_t at = static_cast<size_t>(cell / row_width) * kRowBytes +
                        static_cast<size_t>(column) * 2;
      picture.cells[at] = character;
      picture.cells[at + 1] = attribute;
      ++cell;
    }
  });
  WarnIfCut(width, picture);
  picture.ice_colors = options.ice_colors.value_or(true);
  const std::span<const uint8_t> trailer = data.last(kTrailerBytes);
  std::string warning =
      ApplyFilePalette(MapFilePalette(trailer.subspan<kFontBytes, kFilePaletteBytes>()),
                       picture.ice_colors, picture.cells);
  if (!warning.empty()) picture.warnings.push_back(std::move(warning));
  warning = FontWarning(trailer.first(kFontBytes), 16, 256);
  if (!warning.empty()) picture.warnings.push_back(std::move(warning));
  if (runs.size() % 2 != 0) {
    picture.warnings.push_back("has one byte after its last cell, at byte offset " +
                               std::to_string(kHeaderBytes + runs.size() - 1) +
                               ", which is no cell, and was skipped");
  }
  return picture;
}

}  // namespace cellshow
