// The PNG of a subject: each text row drawn into a band of 16 pixel rows,
// widened and repeated by the scale, stretched to the monitor's 4:3 when
// asked (pixels/row_stretch.h, as the window stretches), and handed to the
// PNG writer before the next row is read.

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/render/png_writer.h"
#include "authoring/render/render.h"
#include "pixels/cursor_shape.h"
#include "pixels/row_stretch.h"

namespace cellshow {
namespace {

constexpr int64_t kRowsPerRead = 256;

pixels::StretchRatio StretchOf(const RenderStyle& style) {
  if (!style.aspect) return {};
  return pixels::MonitorStretch(style.font_width);
}

// Takes the rows of the scaled picture one at a time and writes each
// stretched row as soon as the picture rows it blends have come.
class RowStretcher {
 public:
  RowStretcher(const PixelRowOut& out, size_t row_bytes, int64_t rows,
               pixels::StretchRatio stretch)
      : out_(out),
        stretch_(stretch),
        rows_(rows),
        stretched_rows_(pixels::StretchedRows(rows, stretch)),
        previous_(row_bytes),
        row_(row_bytes) {}

  void Put(std::span<const uint8_t> row) {
    if (stretch_.out == stretch_.in) {
      out_(row);
      return;
    }
    for (; written_ < stretched_rows_; ++written_) {
      const pixels::StretchTap tap = pixels::StretchTapAt(written_, rows_, stretch_);
      if (tap.second != taken_) break;
      pixels::BlendRows(tap.first == taken_ ? row : std::span<const uint8_t>(previous_), row,
                        tap, row_);
      out_(row_);
    }
    std::copy(row.begin(), row.end(), previous_.begin());
    ++taken_;
  }

 private:
  const PixelRowOut& out_;
  pixels::StretchRatio stretch_;
  int64_t rows_;            // of the scaled picture
  int64_t stretched_rows_;  // written in all
  int64_t taken_ = 0;       // picture rows put so far
  int64_t written_ = 0;     // stretched rows written so far
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> row_;
};

// The cursor takes the foreground colour of the cell it is on; nullopt
// when the subject's cursor is not on this row.
struct CursorInRow {
  int column = 0;  // 0-79
  pixels::CursorLines lines;
  uint8_t colour = 0;
};

std::optional<CursorInRow> CursorOnRow(const RenderSubject& subject, int64_t row,
                                       const uint8_t* cells) {
  if (!subject.cursor || subject.cursor->row - 1 != row) return std::nullopt;
  const int column = subject.cursor->column;
  if (column < 1 || column > kScreenColumns) return std::nullopt;
  const auto lines = pixels::CursorLinesOfShape(subject.cursor->shape);
  if (!lines) return std::nullopt;
  return CursorInRow{column - 1, *lines, static_cast<uint8_t>(cells[(column - 1) * 2 + 1] & 0x0F)};
}

}  // namespace

pixels::Bit7 Bit7For(const RenderSubject& subject, const RenderStyle& style) {
  if (style.bright_background || subject.bright_background) return pixels::Bit7::kBrightBackground;
  return style.blink_shown ? pixels::Bit7::kBlinkShown : pixels::Bit7::kBlinkHidden;
}

PixelSize PngSize(int64_t rows, const RenderStyle& style) {
  const int64_t scaled_rows = rows * pixels::kCellHeight * style.scale;
  return {static_cast<int64_t>(pixels::RowWidth(style.font_width)) * style.scale,
          pixels::StretchedRows(scaled_rows, StretchOf(style))};
}

namespace {

// Widens a row of indices (two a byte) by the scale.
void WidenIndices(const uint8_t* line, int width, int scale, std::vector<uint8_t>& wide) {
  std::fill(wide.begin(), wide.end(), 0);
  size_t x_out = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t pair = line[x / 2];
    const uint8_t index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    for (int copy = 0; copy < scale; ++copy, ++x_out) {
      wide[x_out / 2] |= static_cast<uint8_t>(x_out % 2 == 0 ? index << 4 : index);
    }
  }
}

void WidenRgb(const uint8_t* line, int width, int scale, std::vector<uint8_t>& wide) {
  uint8_t* to = wide.data();
  for (int x = 0; x < width; ++x) {
    for (int copy = 0; copy < scale; ++copy) {
      std::copy_n(line + x * 3, 3, to);
      to += 3;
    }
  }
}

// The 16 pixel rows of one text row at a time, each widened and repeated
// by the scale and stretched when asked.
class BandWriter {
 public:
  BandWriter(RowStretcher& stretcher, int width, int scale, bool indexed, size_t out_bytes)
      : stretcher_(stretcher),
        width_(width),
        scale_(scale),
        indexed_(indexed),
        line_out_(out_bytes) {}

  void Put(const uint8_t* band, size_t stride) {
    for (int line = 0; line < pixels::kCellHeight; ++line) {
      const uint8_t* row = band + static_cast<size_t>(line) * stride;
      std::span<const uint8_t> out(row, line_out_.size());
      if (scale_ != 1 || !indexed_) {
        if (indexed_) {
          WidenIndices(row, width_, scale_, line_out_);
        } else {
          WidenRgb(row, width_, scale_, line_out_);
        }
        out = line_out_;
      }
      for (int copy = 0; copy < scale_; ++copy) stretcher_.Put(out);
    }
  }

 private:
  RowStretcher& stretcher_;
  int width_;
  int scale_;
  bool indexed_;
  std::vector<uint8_t> line_out_;
};

}  // namespace

namespace {

// The picture's rows, each to `out`: as indices into the subject's 16
// colours (two a byte) when `indexed`, else as RGB.
void DrawRows(RenderSubject& subject, const RenderStyle& style, bool indexed, size_t out_bytes,
              const PixelRowOut& out) {
  const int64_t rows = subject.rows->Count();
  const pixels::TextColours colours = pixels::TextColoursOf(subject.dac);
  RowStretcher stretcher(out, out_bytes, rows * pixels::kCellHeight * style.scale,
                         StretchOf(style));
  const pixels::Bit7 bit7 = Bit7For(subject, style);
  const pixels::CellStyle cell_style{style.font_width, pixels::PixelFormat::kRgb24, bit7};
  const int width = pixels::RowWidth(style.font_width);
  const size_t stride = indexed ? pixels::IndexRowBytes(width) : static_cast<size_t>(width) * 3;
  std::vector<uint8_t> band(stride * pixels::kCellHeight);
  BandWriter bands(stretcher, width, style.scale, indexed, out_bytes);
  std::vector<uint8_t> cells(static_cast<size_t>(kRowsPerRead) * kRowBytes);
  for (int64_t first = 0; first < rows; first += kRowsPerRead) {
    const int64_t count = std::min(kRowsPerRead, rows - first);
    subject.rows->Read(first, count, cells.data());
    for (int64_t r = 0; r < count; ++r) {
      const std::span<const uint8_t> row_cells(cells.data() + r * kRowBytes, kRowBytes);
      const std::optional<CursorInRow> cursor = CursorOnRow(subject, first + r, row_cells.data());
      if (indexed) {
        pixels::DrawTextRowIndices(row_cells, style.font_width, bit7, band.data(), stride);
        if (cursor) {
          pixels::FillCellLineIndices(cursor->lines.first_line, cursor->lines.last_line,
                                      cursor->colour, style.font_width, cursor->column, band.data(),
                                      stride);
        }
      } else {
        pixels::DrawTextRow(row_cells, colours, cell_style, band.data(), stride);
        if (cursor) {
          pixels::FillCellLines(cursor->lines.first_line, cursor->lines.last_line,
                                colours[cursor->colour], cell_style,
                                band.data() + static_cast<size_t>(cursor->column) *
                                                  pixels::CellWidth(style.font_width) * 3,
                                stride);
        }
      }
      bands.Put(band.data(), stride);
    }
  }
}

PixelSize CheckedSize(const RenderSubject& subject, const RenderStyle& style) {
  const int64_t rows = subject.rows->Count();
  if (rows == 0) throw ToolError("there are no rows to draw");
  const PixelSize size = PngSize(rows, style);
  if (size.height > kMaxPngSide) {
    throw ToolError("the picture would be " + std::to_string(size.height) +
                    " pixels high, more than PNG can hold; try a smaller --scale");
  }
  return size;
}

}  // namespace

void RenderPng(RenderSubject& subject, const RenderStyle& style, ByteSink& out) {
  const PixelSize size = CheckedSize(subject, style);
  // Without the stretch a picture has at most the 16 text colours: it is
  // drawn as their numbers, 4 bits a pixel, straight into the PNG's rows.
  // The stretch blends rows into colours between them: RGB.
  const bool indexed = !style.aspect;
  const pixels::TextColours colours = pixels::TextColoursOf(subject.dac);
  const std::vector<Rgb> palette =
      indexed ? std::vector<Rgb>(colours.begin(), colours.end()) : std::vector<Rgb>{};
  PngWriter png(out, static_cast<int>(size.width), static_cast<int>(size.height), palette);
  const PixelRowOut write = [&png](std::span<const uint8_t> row) { png.WriteRow(row); };
  DrawRows(subject, style, indexed, png.RowBytes(), write);
  png.Finish();
}

PixelSize DrawRgbRows(RenderSubject& subject, const RenderStyle& style, const PixelRowOut& out) {
  const PixelSize size = CheckedSize(subject, style);
  DrawRows(subject, style, false, static_cast<size_t>(size.width) * 3, out);
  return size;
}

}  // namespace cellshow
