#include "authoring/render/png_writer.h"

#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/render/zlib_pieces.h"

namespace cellshow {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: its length, type, data and the CRC of type and data.
void WriteChunk(ByteSink& out, std::string_view type, std::span<const uint8_t> data) {
  std::vector<uint8_t> head;
  Put32(head, static_cast<uint32_t>(data.size()));
  head.insert(head.end(), type.begin(), type.end());
  uLong crc = crc32(0, head.data() + 4, 4);
  // (Never with no bytes: a null buffer asks zlib for the starting value.)
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
  out.Write(head);
  out.Write(data);
  std::vector<uint8_t> tail;
  Put32(tail, static_cast<uint32_t>(crc));
  out.Write(tail);
}

}  // namespace

struct PngWriter::Stream {
  // Each piece of the zlib stream that comes out is an IDAT chunk.
  explicit Stream(ByteSink& out, int level)
      : pixels(level, [&out](std::span<const uint8_t> bytes) {
          if (!bytes.empty()) WriteChunk(out, "IDAT", bytes);
        }) {}
  ZlibPieces pixels;
  std::vector<uint8_t> row;  // the filter byte, then the row as filtered
};

PngWriter::PngWriter(ByteSink& out, int width, int height, const std::vector<Rgb>& palette)
    : out_(out), width_(width), height_(height), indexed_(!palette.empty()) {
  if (palette.size() > 16) throw std::logic_error("PngWriter: a palette of more than 16 colours");
  if (width < 1 || height < 1 || width > kMaxPngSide / 3) {
    throw ToolError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels cannot be written as PNG");
  }
  out.Write(kSignature);
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  // Bit depth and colour type: 4-bit palette indices, or 8-bit RGB; then
  // deflate, the five filters and no interlace.
  header.insert(header.end(), {static_cast<uint8_t>(indexed_ ? 4 : 8),
                               static_cast<uint8_t>(indexed_ ? 3 : 2), 0, 0, 0});
  WriteChunk(out, "IHDR", header);
  if (indexed_) {
    std::vector<uint8_t> entries;
    for (const Rgb& c : palette) entries.insert(entries.end(), {c.red, c.green, c.blue});
    WriteChunk(out, "PLTE", entries);
  }
  // Rows of palette indices repeat whole glyph rows a few rows up: left
  // unfiltered, zlib's default level finds them (the Sub filter hides them
  // and makes the file half as large again). RGB rows of a stretched picture
  // blend colours: there the Sub filter and a quick level do best for the
  // time. The levels were chosen on a 10,000-row page (bench/render_bench).
  stream_ = std::make_unique<Stream>(out, indexed_ ? 6 : 3);
  stream_->row.resize(RowBytes() + 1);
  stream_->row[0] = indexed_ ? 0 : 1;  // filter None or Sub
}

PngWriter::~PngWriter() = default;

size_t PngWriter::RowBytes() const {
  return indexed_ ? (static_cast<size_t>(width_) + 1) / 2 : static_cast<size_t>(width_) * 3;
}

void PngWriter::WriteRow(std::span<const uint8_t> row) {
  if (row.size() != RowBytes() || rows_written_ >= height_) {
    throw std::logic_error("PngWriter: a row of the wrong size, or one too many");
  }
  ++rows_written_;
  uint8_t* filtered = stream_->row.data() + 1;
  if (indexed_) {
    std::copy(row.begin(), row.end(), filtered);
  } else {
    // Sub: each byte less the same byte of the pixel to its left.
    for (size_t i = 0; i < row.size(); ++i) {
      filtered[i] = static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
    }
  }
  stream_->pixels.Write(stream_->row);
}

void PngWriter::Finish() {
  if (rows_written_ != height_) throw std::logic_error("PngWriter: rows missing at the end");
  stream_->pixels.Finish();
  WriteChunk(out_, "IEND", {});
}

}  // namespace cellshow
