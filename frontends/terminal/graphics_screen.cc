/*
 * Turns PC screen states into the bytes that keep an enlarged picture in the terminal up to date.
 * Frame compares each state with the copies kept from the frame before, groups the differing PC
 * rows into runs, and has BandOfRows map each run to terminal rows. For each run the changed
 * characters go out first and the image after them. The copies are then replaced, so frames must
 * reach the terminal complete and in order.
 */
#include "frontends/terminal/graphics_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/indexed_band.h"
#include "frontends/terminal/kitty_graphics.h"
#include "frontends/terminal/sixel_encoder.h"
#include "platform/cp437.h"

namespace cellshow::terminal {
namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The stride of `a` measures both pictures, so they must be of the same size and format.
bool RowDiffers(const pixels::Picture& a, const pixels::Picture& b, int row) {
  const size_t bytes = a.Stride() * pixels::kCellHeight;
  return std::memcmp(a.Row(row * pixels::kCellHeight), b.Row(row * pixels::kCellHeight), bytes) != 0;
}

bool TextRowDiffers(const TextScreen& a, const TextScreen& b, int row) {
  const auto begin = static_cast<ptrdiff_t>(row) * kRowBytes;
  // The step of 2 visits the character bytes and skips the attributes, so a change of colour alone
  // does not count here.
  for (ptrdiff_t i = begin; i < begin + kRowBytes; i += 2) {
    if (a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)]) return true;
  }
  return false;
}

// Concealed, and in the terminal's background colour too: not every
// terminal draws concealed characters as blanks.
std::string HiddenPen(std::optional<Rgb> colour) {
  std::string pen = "\x1b[0;8";
  if (colour) {
    pen += ";38;2;" + std::to_string(colour->red) + ";" + std::to_string(colour->green) + ";" +
           std::to_string(colour->blue);
  }
  return pen + "m";
}

}  // namespace

std::optional<GraphicsLayout> LayoutFor(GraphicsProtocol protocol, int cell_width_px,
                                        int cell_height_px) {
  if (protocol == GraphicsProtocol::kNone || cell_width_px <= 0 || cell_height_px <= 0) {
    return std::nullopt;
  }
  // The larger picture; of two as large, the 9-pixel cells.
  std::optional<GraphicsLayout> best;
  for (const auto width : {pixels::FontWidth::kNine, pixels::FontWidth::kEight}) {
    const int scale = std::min(cell_width_px / pixels::CellWidth(width),
                               cell_height_px / pixels::kCellHeight);
    // Cells of 16 x 32 give scale 1 at 9 pixels wide and 2 at 8, so the second layout wins; at 18
    // x 32 both give 2 and the first stays.
    if (scale >= 1 && (!best || scale > best->scale)) {
      best = GraphicsLayout{protocol, width, scale, cell_width_px, cell_height_px};
    }
  }
  return best;
}

// With 20-pixel cells at scale 1, PC row 10 fills pixels 160 to 175, which is terminal row 8,
// while its characters stand in row 10. The band is therefore 8 to 11: it must include row 10, or
// the cells written there would not be covered again.
TerminalBand BandOfRows(const GraphicsLayout& layout, int first, int end) {
  const int row_px = pixels::kCellHeight * layout.scale;
  const int pixel_first = std::min(first * row_px / layout.cell_height_px, first);
  const int pixel_end = std::max(CeilDiv(end * row_px, layout.cell_height_px), end);
  return {pixel_first, std::min(pixel_end, kScreenRows)};
}

std::string GraphicsTakeOver(const GraphicsLayout& layout) {
  return layout.protocol == GraphicsProtocol::kSixel ? "\x1b[?8452h" : "";
}

std::string GraphicsGiveBack(const GraphicsLayout& layout) {
  std::string out;
  if (layout.protocol == GraphicsProtocol::kKitty) out += kKittyDeleteAll;
  if (layout.protocol == GraphicsProtocol::kSixel) out += "\x1b[?8452l";
  out += kResetAttributes;
  out += kClearScreen;
  return out;
}

GraphicsScreen::GraphicsScreen(const GraphicsLayout& layout, std::optional<Rgb> hidden_colour)
    : layout_(layout), hidden_pen_(HiddenPen(hidden_colour)), renderer_(pixels::ScreenOptions{layout.font_width, pixels::PixelFormat::kRgb24}) {}

// The old copies stay but are not compared while the flag is false; the next Frame rebuilds the
// renderer and replaces them.
void GraphicsScreen::Invalidate() { valid_ = false; }



void GraphicsScreen::AppendCells(std::string& out, const PcState& state, int row, bool utf8) {
  AppendCursorTo(out, 1, row + 1);
  for (int column = 1; column <= kScreenColumns; ++column) {
    const uint8_t byte = state.CharAt(column, row + 1);
    if (utf8) {
      out += Cp437GlyphUtf8(byte, Cp437Blanks::kSpaces);
    } else {
      // A space keeps the later characters in their columns.
      out += byte > 0x20 && byte < 0x7F ? static_cast<char>(byte) : ' ';
    }
  }
}

void GraphicsScreen::AppendBand(std::string& out, const TerminalBand& band, const PcState& state) {
  const int height = layout_.PictureHeightPx();
  const int top_px = band.first * layout_.cell_height_px;
  // The band may reach below the picture: with 20-pixel cells at scale 1, one ending at row 25
  // would run to pixel 500, and is cut to 400.
  const int end_px = std::min(band.end * layout_.cell_height_px, height);
  if (top_px >= end_px) return;
  const pixels::TextColours colours = pixels::TextColoursOf(state.dac);
  const pixels::Picture& picture = renderer_.picture();
  if (layout_.protocol == GraphicsProtocol::kSixel) {
    AppendCursorTo(out, 1, band.first + 1);
    out += EncodeSixel(IndexBand(picture, colours, layout_.scale, top_px, end_px), colours);
    return;
  }
  // An image a terminal row: a change sends only its rows' images.
  for (int row = band.first; row < band.end; ++row) {
    const int row_top = row * layout_.cell_height_px;
    const int row_end = std::min(row_top + layout_.cell_height_px, height);
    if (row_top >= row_end) break;
    AppendCursorTo(out, 1, row + 1);
    out += EncodeKittyBand(IndexBand(picture, colours, layout_.scale, row_top, row_end), colours,
                           static_cast<uint32_t>(row + 1));
  }
}

std::string GraphicsScreen::Frame(const PcState& state, uint32_t frame, bool utf8) {
  bands_sent_ = 0;
  if (!valid_) renderer_ = pixels::ScreenRenderer({layout_.font_width, pixels::PixelFormat::kRgb24});
  const pixels::ChangedRows redrawn = renderer_.Update(state, frame);
  const pixels::Picture& picture = renderer_.picture();
  // Which PC rows now look different from what was sent.
  std::array<bool, kScreenRows> changed{};
  // A row whose characters changed but not its look (a character in its
  // background's colour) is sent too: its cells must read right.
  for (int row = 0; row < kScreenRows; ++row) {
    const bool redrawn_row = row >= redrawn.first && row < redrawn.end;
    // `valid_` is tested first, so `sent_` is not read before a frame has been stored in it.
    changed[static_cast<size_t>(row)] = !valid_ || (redrawn_row && RowDiffers(picture, sent_, row)) ||
                                        TextRowDiffers(text_, state.text, row);
  }
  std::string out;
  int row = 0;
  while (row < kScreenRows) {
    if (!changed[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < kScreenRows && changed[static_cast<size_t>(end)]) ++end;
    // Bands of separate runs can overlap. A later run may rewrite cells under an earlier image,
    // but its own band covers those rows again.
    const TerminalBand band = BandOfRows(layout_, row, end);
    bool concealed = false;
    for (int cells = band.first; cells < band.end; ++cells) {
      if (valid_ && !TextRowDiffers(text_, state.text, cells)) continue;
      if (!concealed) out += hidden_pen_;
      concealed = true;
      AppendCells(out, state, cells, utf8);
    }
    // Ends the concealed pen, so that it does not carry over to text written later.
    if (concealed) out += kResetAttributes;
    AppendBand(out, band, state);
    ++bands_sent_;
    row = end;
  }
  // From here on the returned bytes count as shown; if they are not sent, Invalidate is needed
  // before the next frame.
  sent_ = picture;
  text_ = state.text;
  valid_ = true;
  return out;
}

}  // namespace cellshow::terminal
