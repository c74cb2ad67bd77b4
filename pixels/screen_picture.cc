#include "pixels/screen_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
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
  // The state counts cells from 1 and the drawing code from 0, so the top-left cell becomes 0, 0.
  return CursorCell{state.cursor_column - 1, state.cursor_row - 1, *lines};
}

namespace {

// Takes 0-based positions: column 3 of row 2 is at byte 2 x 160 + 3 x 2 = 326.
size_t CellOffset(int column, int row) {
  return static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * 2;
}

uint8_t* CellPixels(Picture& picture, FontWidth font_width, int column, int row) {
  return picture.Row(row * kCellHeight) +
         static_cast<size_t>(column) * CellWidth(font_width) * BytesPerPixel(picture.format);
}

// The colour comes from the attribute's low four bits whatever the blink phase, so the cursor
// keeps it while a blinking character under it has vanished.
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
  DrawScreen(state,
             options.format == PixelFormat::kIndex8 ? IndexColours() : TextColoursOf(state.dac),
             style, CursorInFrame(state, frame), out);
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
  const TextColours colours =
      options_.format == PixelFormat::kIndex8 ? IndexColours() : TextColoursOf(state.dac);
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
  moved_rows_.fill(false);
  if (!blink_flipped) changed = MoveRows(state, cursor, old_cursor);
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
        // A moved row's pixels were copied: they are new to whoever shows
        // the blocks, though nothing was drawn.
        if (moved_rows_[static_cast<size_t>(row)]) {
          collector.Redrawn(column);
        } else {
          collector.EndRun(column);
        }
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

// A page that scrolls moves its rows by one: a row that now holds what the
// row above or below it held is that row's pixels, copied, not drawn again.
// Rows the cursor is on, or was on, are drawn as they are.
ChangedRows ScreenRenderer::MoveRows(const PcState& state, const std::optional<CursorCell>& cursor,
                                     const std::optional<CursorCell>& old_cursor) {
  ChangedRows moved{kScreenRows, 0};
  auto row_of = [](const TextScreen& text, int row) {
    return std::span<const uint8_t>(text).subspan(static_cast<size_t>(row) * kRowBytes, kRowBytes);
  };
  auto cursor_on = [&](int row) {
    return (cursor && cursor->row == row) || (old_cursor && old_cursor->row == row);
  };
  std::array<int, kScreenRows> source{};
  bool any = false;
  for (int row = 0; row < kScreenRows; ++row) {
    source[static_cast<size_t>(row)] = -1;
    const auto now = row_of(state.text, row);
    auto same = [&](int other) {
      const auto then = row_of(text_, other);
      return std::equal(now.begin(), now.end(), then.begin());
    };
    if (same(row) || cursor_on(row)) continue;
    for (const int from : {row + 1, row - 1}) {
      if (from < 0 || from >= kScreenRows || cursor_on(from)) continue;
      if (same(from)) {
        source[static_cast<size_t>(row)] = from;
        any = true;
        break;
      }
    }
  }
  if (!any) return moved;
  // In place: rows moved up are copied top down and rows moved down bottom
  // up, so that each is read before it is written over; only two rows that
  // swap need one of them kept aside. (A copy of the whole picture first
  // was the picture read and written once more each frame of a scroll.)
  const size_t row_bytes = picture_.Stride() * kCellHeight;
  auto pixels_of = [&](int row) { return picture_.Row(row * kCellHeight); };
  auto from_of = [&source](int row) { return source[static_cast<size_t>(row)]; };
  std::array<bool, kScreenRows> aside{};
  for (int row = 0; row + 1 < kScreenRows; ++row) {
    if (from_of(row) != row + 1 || from_of(row + 1) != row) continue;
    moved_from_.resize(picture_.pixels.size());
    std::memcpy(moved_from_.data() + static_cast<size_t>(row) * row_bytes, pixels_of(row),
                row_bytes);
    aside[static_cast<size_t>(row)] = true;
  }
  for (int row = 0; row + 1 < kScreenRows; ++row) {
    if (from_of(row) == row + 1) std::memcpy(pixels_of(row), pixels_of(row + 1), row_bytes);
  }
  for (int row = kScreenRows - 1; row > 0; --row) {
    if (from_of(row) != row - 1) continue;
    const uint8_t* from = aside[static_cast<size_t>(row - 1)]
                              ? moved_from_.data() + static_cast<size_t>(row - 1) * row_bytes
                              : pixels_of(row - 1);
    std::memcpy(pixels_of(row), from, row_bytes);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    if (from_of(row) < 0) continue;
    moved_rows_[static_cast<size_t>(row)] = true;
    // The row's cells are now those it shows.
    std::copy_n(row_of(state.text, row).begin(), kRowBytes,
                text_.begin() + static_cast<ptrdiff_t>(row) * kRowBytes);
    moved.first = std::min(moved.first, row);
    moved.end = std::max(moved.end, row + 1);
  }
  return moved;
}

}  // namespace cellshow::pixels
