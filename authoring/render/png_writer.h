#pragma once
// PNG files written a row at a time into a ByteSink: a picture of any height
// is never held whole in memory. The rows' zlib stream is deflated in pieces
// on worker threads (zlib_pieces.h), each piece an IDAT chunk.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "platform/dac_colour.h"

namespace cellshow {

// The most pixels a PNG has across or down.
inline constexpr int64_t kMaxPngSide = 0x7FFFFFFF;

class PngWriter {
 public:
  // Starts a picture of width x height 8-bit RGB pixels in `out`; with a
  // palette of at most 16 colours, of 4-bit indices into it instead (a
  // fraction of the bytes to compress). Throws ToolError for a size PNG
  // cannot hold.
  PngWriter(ByteSink& out, int width, int height, const std::vector<Rgb>& palette = {});
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // One row, top row first: width x 3 bytes, or with a palette (width + 1) / 2
  // bytes of two indices each, the left pixel in the high half.
  void WriteRow(std::span<const uint8_t> row);
  size_t RowBytes() const;
  // After the last row: the end of the image.
  void Finish();

 private:
  struct Stream;
  ByteSink& out_;
  std::unique_ptr<Stream> stream_;
  int width_ = 0;
  int height_ = 0;
  int rows_written_ = 0;
  bool indexed_ = false;
};

}  // namespace cellshow
