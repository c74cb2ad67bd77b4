#include "pixels/screen_picture.h"

#include <algorithm>
#include <span>

#include "pixels/blink.h"

namespace cellshow::pixels {

std::optional<CursorCell> CursorInFrame(const PcState& state, uint32_t frame) {
  if (!CursorShownInFrame(frame)) return std::nullopt;
  // A position off the screen shows no cursor anywhere.
  if (state.cursor_column < 1 || state.cursor_column > kScreenColumns || state.cursor_row < 1 ||
      state.cursor_row > kScreenRows) {
    return std::nullopt;
  }
  const std::optional<CursorLines> lines = CursorLinesOfShape(state.cursor_shape);
  if (!lines) return std::nullopt;
  return CursorCell{state.cursor_column - 1, state.cursor_row - 1, *lines};
}

namespace {

size_t CellOffset(int column, int row) {
  return static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * 2;
}

uint8_t* CellPixels(Picture& picture, FontWidth font_width, int column, int row) {
  return picture.Row(row * kCellHeight) +
         static_cast<size_t>(column) * CellWidth(font_width) * BytesPerPixel(picture.format);
}

void DrawCursor(const PcState& state, const TextColours& colours, const CellStyle& style,
                const CursorCell& cursor, Picture& out) {
  // The cursor takes the foreground colour of the cell it is on.
  const Rgb colour = colours[state.text[CellOffset(cursor.column, cursor.row) + 1] & 0x0F];
  FillCellLines(cursor.lines.first_line, cursor.lines.last_line, colour, style,
                CellPixels(out, style.font_width, cursor.column, cursor.row), out.Stride());
}

void DrawScreen(const PcState& state, const TextColours& colours, const CellStyle& style,
                const std::optional<CursorCell>& cursor, Picture& out) {
  const std::span<const uint8_t> text(state.text);
  for (int row = 0; row < kScreenRows; ++row) {
    DrawTextRow(text.subspan(static_cast<size_t>(row) * kRowBytes, kRowBytes), colours, style,
                out.Row(row * kCellHeight), out.Stride());
  }
  if (cursor) DrawCursor(state, colours, style, *cursor, out);
}

// Collects each row's runs of redrawn cells into blocks: a run with the
// same columns as a block that reached the row above makes that block one
// row longer; any other run starts a block.
class BlockCollector {
 public:
  BlockCollector(std::vector<CellBlock>& blocks, std::vector<size_t>& above,
                 std::vector<size_t>& reaching)
      : blocks_(blocks), above_(above), reaching_(reaching) {
    blocks_.clear();
    above_.clear();
    reaching_.clear();
  }

  void StartRow(int row) {
    above_.swap(reaching_);
    reaching_.clear();
    row_ = row;
    run_start_ = -1;
  }

  // The cell at `column` of this row was redrawn.
  void Redrawn(int column) {
    if (run_start_ < 0) run_start_ = column;
  }

  // The run, if any, ends before `column`.
  void EndRun(int column) {
    if (run_start_ < 0) return;
    const int first = run_start_;
    run_start_ = -1;
    for (const size_t index : above_) {
      CellBlock& block = blocks_[index];
      if (block.first_column == first && block.end_column == column) {
        block.end_row = row_ + 1;
        reaching_.push_back(index);
        return;
      }
    }
    reaching_.push_back(blocks_.size());
    blocks_.push_back(CellBlock{first, column, row_, row_ + 1});
  }

 private:
  std::vector<CellBlock>& blocks_;
  std::vector<size_t>& above_;     // the blocks that reach the row above
  std::vector<size_t>& reaching_;  // the blocks that reach this row
  int row_ = 0;
  int run_start_ = -1;
};

}  // namespace

void RenderScreen(const PcState& state, uint32_t frame, const ScreenOptions& options,
                  Picture& out) {
  out.Resize(RowWidth(options.font_width), kScreenHeightPixels, options.format);
  const CellStyle style{options.font_width, options.format,
                        Bit7InFrame(state.bright_background, frame)};
  DrawScreen(state, TextColoursOf(state.dac), style, CursorInFrame(state, frame), out);
}

Picture RenderScreen(const PcState& state, uint32_t frame, const ScreenOptions& options) {
  Picture picture;
  RenderScreen(state, frame, options, picture);
  return picture;
}

ScreenRenderer::ScreenRenderer(const ScreenOptions& options) : options_(options) {
  picture_.Resize(RowWidth(options.font_width), kScreenHeightPixels, options.format);
}

ChangedRows ScreenRenderer::Update(const PcState& state, uint32_t frame) {
  const TextColours colours = TextColoursOf(state.dac);
  const CellStyle style{options_.font_width, options_.format,
                        Bit7InFrame(state.bright_background, frame)};
  const std::optional<CursorCell> cursor = CursorInFrame(state, frame);
  const bool bright_changed =
      (style.bit7 == Bit7::kBrightBackground) != (bit7_ == Bit7::kBrightBackground);
  const bool blink_flipped = style.bit7 != bit7_;
  const bool cursor_moved = cursor != cursor_;
  const std::optional<CursorCell> old_cursor = cursor_;
  bit7_ = style.bit7;
  cursor_ = cursor;
  BlockCollector collector(blocks_, blocks_above_, blocks_reaching_);
  if (!drawn_ || colours != colours_ || bright_changed) {
    colours_ = colours;
    text_ = state.text;
    drawn_ = true;
    DrawScreen(state, colours_, style, cursor, picture_);
    blocks_.push_back(CellBlock{0, kScreenColumns, 0, kScreenRows});
    return ChangedRows{0, kScreenRows};
  }
  auto on = [](const std::optional<CursorCell>& c, int column, int row) {
    return c && c->column == column && c->row == row;
  };
  ChangedRows changed{kScreenRows, 0};
  bool cursor_cell_redrawn = false;
  for (int row = 0; row < kScreenRows; ++row) {
    collector.StartRow(row);
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t offset = CellOffset(column, row);
      const uint8_t character = state.text[offset];
      const uint8_t attribute = state.text[offset + 1];
      const bool bytes_changed = character != text_[offset] || attribute != text_[offset + 1];
      const bool blinks = blink_flipped && (attribute & 0x80) != 0;
      const bool cursor_here =
          cursor_moved && (on(cursor, column, row) || on(old_cursor, column, row));
      if (!bytes_changed && !blinks && !cursor_here) {
        collector.EndRun(column);
        continue;
      }
      collector.Redrawn(column);
      DrawCell(character, attribute, colours_, style,
               CellPixels(picture_, options_.font_width, column, row), picture_.Stride());
      changed.first = std::min(changed.first, row);
      changed.end = std::max(changed.end, row + 1);
      if (on(cursor, column, row)) cursor_cell_redrawn = true;
    }
    collector.EndRun(kScreenColumns);
  }
  text_ = state.text;
  if (cursor_cell_redrawn) DrawCursor(state, colours_, style, *cursor, picture_);
  return changed.empty() ? ChangedRows{} : changed;
}

}  // namespace cellshow::pixels
