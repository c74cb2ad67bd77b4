// XBin (.xb): an 11-byte header ("XBIN", 1Ah, width and height in cells,
// the font's rows, flags), then a palette (16 colours, 6-bit red, green,
// blue) and a font when the flags say, then the cells: raw, or compressed
// row by row in runs (a counter byte whose two high bits say what repeats,
// character, attribute, both or neither, and whose six low bits are the run
// length less one). A SAUCE record may follow. The palette is brought to the
// nearest text colours and a font of its own is not shown, each with a
// warning; the non-blink flag marks the art for bright backgrounds.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/file_palette.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr size_t kHeaderBytes = 11;
constexpr uint8_t kHasPalette = 0x01;
constexpr uint8_t kHasFont = 0x02;
constexpr uint8_t kCompressed = 0x04;
constexpr uint8_t kNonBlink = 0x08;
constexpr uint8_t kFont512 = 0x10;

uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

std::string At(size_t offset) { return "at byte offset " + std::to_string(offset); }

std::string ByteCount(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Reads the data one part at a time, each checked against what is left.
class Parts {
 public:
  explicit Parts(std::span<const uint8_t> data) : data_(data) {}

  std::span<const uint8_t> Take(size_t bytes, const char* what) {
    if (bytes > data_.size() - at_) {
      throw ToolError("ends " + At(data_.size()) + " inside its " + what + ", which takes " +
                      ByteCount(bytes) + " from offset " + std::to_string(at_));
    }
    const std::span<const uint8_t> part = data_.subspan(at_, bytes);
    at_ += bytes;
    return part;
  }
  uint8_t Byte(const char* what) { return Take(1, what)[0]; }
  size_t offset() const { return at_; }
  size_t left() const { return data_.size() - at_; }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

// One row of `width` cells from the runs of compressed data; a run never
// reaches into the next row.
void DecompressRow(Parts& parts, int row, std::vector<uint8_t>& cells) {
  const size_t width = cells.size() / 2;
  size_t column = 0;
  while (column < width) {
    const size_t counter_at = parts.offset();
    const uint8_t counter = parts.Byte("compressed cells");
    const size_t count = (counter & 0x3F) + 1u;
    if (column + count > width) {
      throw ToolError("has a run of " + std::to_string(count) + " cells " + At(counter_at) +
                      " that goes past the end of row " + std::to_string(row + 1) + " (" +
                      std::to_string(width - column) + " cells left in it)");
    }
    const int type = counter >> 6;
    uint8_t character = 0;
    uint8_t attribute = 0;
    if (type == 1 || type == 3) character = parts.Byte("compressed cells");
    if (type == 2 || type == 3) attribute = parts.Byte("compressed cells");
    for (size_t i = 0; i < count; ++i, ++column) {
      cells[column * 2] = type == 0 || type == 2 ? parts.Byte("compressed cells") : character;
      cells[column * 2 + 1] = type == 0 || type == 1 ? parts.Byte("compressed cells") : attribute;
    }
  }
}

}  // namespace

DecodedPicture DecodeXBinPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauceBinary(bytes);
  Parts parts(split.data);
  if (split.data.size() < kHeaderBytes || std::memcmp(split.data.data(), "XBIN\x1A", 5) != 0) {
    throw ToolError("is not an XBin file: it does not start with \"XBIN\" and 1Ah");
  }
  const std::span<const uint8_t> header = parts.Take(kHeaderBytes, "header");
  const int width = ReadU16(header.data() + 5);
  const int height = ReadU16(header.data() + 7);
  const int font_rows = header[9];
  const uint8_t flags = header[10];
  if (width == 0 || height == 0) {
    throw ToolError("holds no picture: its header gives " + std::to_string(width) + " columns and " +
                    std::to_string(height) + " rows");
  }
  CheckPictureRows(static_cast<uint64_t>(height));
  std::vector<std::string> warnings;
  std::vector<uint8_t> palette;
  if ((flags & kHasPalette) != 0) {
    const auto part = parts.Take(kFilePaletteBytes, "palette");
    palette.assign(part.begin(), part.end());
  }
  if ((flags & kHasFont) != 0) {
    if (font_rows < 1 || font_rows > 32) {
      throw ToolError("gives a font of " + std::to_string(font_rows) +
                      " rows a character; a font has 1 to 32");
    }
    const int characters = (flags & kFont512) != 0 ? 512 : 256;
    const auto font = parts.Take(static_cast<size_t>(font_rows) * characters, "font");
    std::string warning = FontWarning(font, font_rows, characters);
    if (!warning.empty()) warnings.push_back(std::move(warning));
    if (characters == 512) {
      warnings.push_back(
          "chooses between its two fonts with bit 3 of the attribute, which shows here as "
          "a bright foreground");
    }
  }

  // The rows need at least this many bytes (a run of 64 like cells takes
  // three), checked before they are allocated.
  const size_t row_bytes = static_cast<size_t>(width) * 2;
  const uint64_t least = (flags & kCompressed) != 0
                             ? uint64_t{3} * ((static_cast<uint64_t>(width) + 63) / 64) * height
                             : uint64_t{row_bytes} * height;
  if (parts.left() < least) {
    throw ToolError("ends at byte offset " + std::to_string(split.data.size()) + ", too soon for " +
                    std::to_string(height) + " rows of " + std::to_string(width) +
                    " cells (which need at least " + std::to_string(least) + " bytes from offset " +
                    std::to_string(parts.offset()) + ")");
  }
  // Only the first 80 columns are kept: the rows are read one at a time.
  const size_t kept = std::min<size_t>(row_bytes, kRowBytes);
  DecodedPicture picture;
  picture.cells = BlankRows(height);
  std::vector<uint8_t> row_cells(row_bytes);
  for (int row = 0; row < height; ++row) {
    if ((flags & kCompressed) != 0) {
      DecompressRow(parts, row, row_cells);
    } else {
      const auto part = parts.Take(row_bytes, "cells");
      std::copy(part.begin(), part.end(), row_cells.begin());
    }
    std::copy_n(row_cells.begin(), kept,
                picture.cells.begin() + static_cast<ptrdiff_t>(row) * kRowBytes);
  }
  WarnIfCut(width, picture);
  if (parts.left() > 1 || (parts.left() == 1 && split.data.back() != 0x1A)) {
    picture.warnings.push_back(ByteCount(parts.left()) + " after its last row, from byte offset " +
                               std::to_string(parts.offset()) +
                               ", are not part of the picture, and were skipped");
  }
  picture.ice_colors = options.ice_colors.value_or((flags & kNonBlink) != 0);
  if (!palette.empty()) {
    const PaletteMapping mapping =
        MapFilePalette(std::span<const uint8_t, kFilePaletteBytes>(palette.data(), kFilePaletteBytes));
    std::string warning = ApplyFilePalette(mapping, picture.ice_colors, picture.cells);
    if (!warning.empty()) picture.warnings.push_back(std::move(warning));
  }
  for (std::string& warning : warnings) picture.warnings.push_back(std::move(warning));
  return picture;
}

}  // namespace cellshow
