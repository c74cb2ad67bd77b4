#pragma once
// The picture a VGA shows of the PC's text screen in mode 3: 80 x 25 cells of
// 9 x 16 pixels, 720 x 400 (640 x 400 with 8-pixel cells), in a given frame
// of the 70 Hz display, so that blinking characters and the cursor are in
// their phase of that frame (pixels/blink.h).
//
// The picture depends on nothing but the PcState, the frame number and the
// options: front ends draw it each frame, `cellshow render` writes it out.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pixels/cursor_shape.h"
#include "pixels/picture.h"
#include "pixels/text_cells.h"
#include "platform/pc_state.h"

namespace cellshow::pixels {

inline constexpr int kScreenHeightPixels = kScreenRows * kCellHeight;

struct ScreenOptions {
  FontWidth font_width = FontWidth::kNine;
  PixelFormat format = PixelFormat::kRgb24;
};

void RenderScreen(const PcState& state, uint32_t frame, const ScreenOptions& options,
                  Picture& out);
Picture RenderScreen(const PcState& state, uint32_t frame, const ScreenOptions& options = {});

// Where the cursor shows in a frame, if anywhere: cell and scan lines.
struct CursorCell {
  int column = 0;  // 0-based
  int row = 0;
  CursorLines lines;
  friend bool operator==(const CursorCell&, const CursorCell&) = default;
};
std::optional<CursorCell> CursorInFrame(const PcState& state, uint32_t frame);

// Text rows first to end - 1 (0-based); pixel rows 16 x first to 16 x end - 1.
struct ChangedRows {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
  friend bool operator==(const ChangedRows&, const ChangedRows&) = default;
};

// A block of cells: columns first_column to end_column - 1 of rows
// first_row to end_row - 1 (0-based).
struct CellBlock {
  int first_column = 0;
  int end_column = 0;
  int first_row = 0;
  int end_row = 0;
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// The same picture, kept between frames: each update redraws only the cells
// whose look changed (their bytes, their blink phase, the cursor on or off
// them), and the whole screen when the colours or the meaning of bit 7 did.
// An index picture (PixelFormat::kIndex8) holds no colours: a fade changes
// none of it, and its user applies TextColoursOf the state's DAC.
class ScreenRenderer {
 public:
  explicit ScreenRenderer(const ScreenOptions& options = {});

  // Brings the picture to `state` in `frame`; returns the rows redrawn.
  ChangedRows Update(const PcState& state, uint32_t frame);
  const Picture& picture() const { return picture_; }
  // The cells the last update redrew, in blocks: each row's runs of
  // neighbouring cells, a run joined to the block above it when that spans
  // the same columns (a blink phase of scattered cells is those cells, a
  // changed line one block, the whole screen one block).
  const std::vector<CellBlock>& changed_blocks() const { return blocks_; }

 private:
  // Rows whose cells are now those of the row above or below: their pixels
  // copied, and text_ made to match. The rows so redrawn.
  ChangedRows MoveRows(const PcState& state, const std::optional<CursorCell>& cursor,
                       const std::optional<CursorCell>& old_cursor);

  ScreenOptions options_;
  Picture picture_;
  bool drawn_ = false;
  TextScreen text_{};
  TextColours colours_{};
  Bit7 bit7_ = Bit7::kBlinkShown;
  std::optional<CursorCell> cursor_;  // as last drawn
  std::vector<CellBlock> blocks_;
  // Kept for their room between updates: the blocks reaching a row.
  std::vector<size_t> blocks_above_;
  std::vector<size_t> blocks_reaching_;
  std::vector<uint8_t> moved_from_;             // a row kept aside while two swap
  std::array<bool, kScreenRows> moved_rows_{};  // rows whose pixels were copied
};

}  // namespace cellshow::pixels
