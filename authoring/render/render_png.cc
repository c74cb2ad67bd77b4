// The PNG of a subject: each text row drawn into a band of 16 pixel rows,
// widened and repeated by the scale, stretched to the monitor's 4:3 when
// asked (pixels/row_stretch.h, as the window stretches), and handed to
// libpng before the next row is read.

#include <algorithm>
#include <span>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/render/png_writer.h"
#include "authoring/render/render.h"
#include "pixels/cursor_shape.h"
#include "pixels/picture.h"
#include "pixels/row_stretch.h"

namespace cellshow {
namespace {

using pixels::FontWidth;

constexpr int64_t kRowsPerRead = 256;

pixels::StretchRatio StretchOf(const RenderStyle& style) {
  if (!style.aspect) return {};
  return pixels::MonitorStretch(style.font_width);
}

// Takes the rows of the scaled picture one at a time and writes each
// stretched row as soon as the picture rows it blends have come.
class RowStretcher {
 public:
  RowStretcher(PngWriter& png, size_t row_bytes, int64_t rows, pixels::StretchRatio stretch)
      : png_(png),
        stretch_(stretch),
        rows_(rows),
        stretched_rows_(pixels::StretchedRows(rows, stretch)),
        previous_(row_bytes),
        row_(row_bytes) {}

  void Put(std::span<const uint8_t> row) {
    if (stretch_.out == stretch_.in) {
      png_.WriteRow(row);
      return;
    }
    for (; written_ < stretched_rows_; ++written_) {
      const pixels::StretchTap tap = pixels::StretchTapAt(written_, rows_, stretch_);
      if (tap.second != taken_) break;
      pixels::BlendRows(tap.first == taken_ ? row : std::span<const uint8_t>(previous_), row,
                        tap, row_);
      png_.WriteRow(row_);
    }
    std::copy(row.begin(), row.end(), previous_.begin());
    ++taken_;
  }

 private:
  PngWriter& png_;
  pixels::StretchRatio stretch_;
  int64_t rows_;            // of the scaled picture
  int64_t stretched_rows_;  // written in all
  int64_t taken_ = 0;       // picture rows put so far
  int64_t written_ = 0;     // stretched rows written so far
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> row_;
};

void DrawCursor(const RenderSubject& subject, const pixels::TextColours& colours,
                const pixels::CellStyle& cell_style, int64_t row, const uint8_t* cells,
                pixels::Picture& band) {
  if (!subject.cursor || subject.cursor->row - 1 != row) return;
  const int column = subject.cursor->column;
  if (column < 1 || column > kScreenColumns) return;
  const auto lines = pixels::CursorLinesOfShape(subject.cursor->shape);
  if (!lines) return;
  // The cursor takes the foreground colour of the cell it is on.
  const Rgb colour = colours[cells[(column - 1) * 2 + 1] & 0x0F];
  uint8_t* at = band.Row(0) + static_cast<size_t>(column - 1) *
                                  pixels::CellWidth(cell_style.font_width) * 3;
  pixels::FillCellLines(lines->first_line, lines->last_line, colour, cell_style, at,
                        band.Stride());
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

// Without the stretch a picture has at most the 16 text colours: it is
// drawn with colour c as (c, 0, 0), so the red byte of each pixel is its
// palette index, and written 4 bits a pixel.
pixels::TextColours IndexColours() {
  pixels::TextColours colours;
  for (size_t c = 0; c < colours.size(); ++c) colours[c] = Rgb{static_cast<uint8_t>(c), 0, 0};
  return colours;
}

void PackIndices(const uint8_t* line, int width, int scale, std::vector<uint8_t>& packed) {
  std::fill(packed.begin(), packed.end(), 0);
  size_t x_out = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t index = line[x * 3];
    for (int copy = 0; copy < scale; ++copy, ++x_out) {
      packed[x_out / 2] |= static_cast<uint8_t>(x_out % 2 == 0 ? index << 4 : index);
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

}  // namespace

void RenderPng(RenderSubject& subject, const RenderStyle& style, ByteSink& out) {
  const int64_t rows = subject.rows->Count();
  if (rows == 0) throw ToolError("there are no rows to draw");
  const PixelSize size = PngSize(rows, style);
  if (size.height > kMaxPngSide) {
    throw ToolError("the picture would be " + std::to_string(size.height) +
                    " pixels high, more than PNG can hold; try a smaller --scale");
  }
  const pixels::TextColours true_colours = pixels::TextColoursOf(subject.dac);
  const bool indexed = !style.aspect;
  const std::vector<Rgb> palette =
      indexed ? std::vector<Rgb>(true_colours.begin(), true_colours.end()) : std::vector<Rgb>{};
  PngWriter png(out, static_cast<int>(size.width), static_cast<int>(size.height), palette);
  RowStretcher stretcher(png, png.RowBytes(), rows * pixels::kCellHeight * style.scale,
                         StretchOf(style));

  const pixels::TextColours colours = indexed ? IndexColours() : true_colours;
  const pixels::CellStyle cell_style{style.font_width, pixels::PixelFormat::kRgb24,
                                     Bit7For(subject, style)};
  const int width = pixels::RowWidth(style.font_width);
  pixels::Picture band;
  band.Resize(width, pixels::kCellHeight, pixels::PixelFormat::kRgb24);
  std::vector<uint8_t> cells(static_cast<size_t>(kRowsPerRead) * kRowBytes);
  std::vector<uint8_t> line_out(png.RowBytes());
  for (int64_t first = 0; first < rows; first += kRowsPerRead) {
    const int64_t count = std::min(kRowsPerRead, rows - first);
    subject.rows->Read(first, count, cells.data());
    for (int64_t r = 0; r < count; ++r) {
      const uint8_t* row_cells = cells.data() + r * kRowBytes;
      pixels::DrawTextRow(std::span(row_cells, kRowBytes), colours, cell_style, band.Row(0),
                          band.Stride());
      DrawCursor(subject, colours, cell_style, first + r, row_cells, band);
      for (int line = 0; line < pixels::kCellHeight; ++line) {
        if (indexed) {
          PackIndices(band.Row(line), width, style.scale, line_out);
        } else {
          WidenRgb(band.Row(line), width, style.scale, line_out);
        }
        for (int copy = 0; copy < style.scale; ++copy) stretcher.Put(line_out);
      }
    }
  }
  png.Finish();
}

}  // namespace cellshow
