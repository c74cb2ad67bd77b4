#pragma once
// Scales the 720 x 400 picture into a window's pixels, band by band, so that
// a frame that changed a few rows redraws only the screen rows that show
// them, and the result is the same pixel for pixel as a whole redraw.
//
// Sharp scaling takes each screen pixel from the nearest picture pixel (at
// a whole scale, an exact block of k x k); its rows, when there are more of
// them than the picture's, are the monitor's stretch (pixels/row_stretch.h:
// at a whole scale the same blocks, with the 4:3 aspect each row the mean of
// the lines it covers). Smooth scaling blends the four nearest, weighted by
// distance (bilinear). Each screen row and column depends on at most two
// picture rows and columns, found once per layout.

#include <cstdint>
#include <vector>

#include "frontends/window/window_layout.h"
#include "pixels/picture.h"
#include "pixels/text_cells.h"

namespace cellshow::window {

// Where each colour component goes in a 32-bit screen pixel.
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  uint32_t fixed_bits = 0xFF000000;  // alpha (or padding) bits always set

  uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue) const {
    return fixed_bits | uint32_t{red} << red_shift | uint32_t{green} << green_shift |
           uint32_t{blue} << blue_shift;
  }
};

// A band of screen rows, first to end - 1, relative to the picture's rect.
struct ScreenRows {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
};

class Scaler {
 public:
  // `picture` is the source size; `target` the size it is drawn at.
  Scaler(Size picture, Size target, Scaling scaling);

  // The screen rows that show picture rows first to end - 1.
  ScreenRows RowsShowing(int first_picture_row, int end_picture_row) const;

  // Draws screen rows `rows` of the scaled picture. Row y of the target is at
  // `out` + y x `stride` bytes, 32-bit pixels packed as `layout` says.
  // `picture` is in the 32-bit RGBA form.
  void Draw(const pixels::Picture& picture, ScreenRows rows, const PixelLayout& layout,
            uint8_t* out, size_t stride);
  // The same from an index picture (pixels::PixelFormat::kIndex8) shown in
  // `colours`, pixel for pixel as the RGBA picture of the same screen: at a
  // whole scale each row is its indices through a table of 16 packed
  // pixels, the only work a fade leaves.
  void Draw(const pixels::Picture& indices, const pixels::TextColours& colours, ScreenRows rows,
            const PixelLayout& layout, uint8_t* out, size_t stride);

  Size target() const { return target_; }

 private:
  // The two source samples of one screen row or column and the second's
  // weight, `weight` of `whole` (256 in smooth scaling; in sharp scaling 0
  // but in the rows of a stretch).
  struct Tap {
    int first = 0;
    int second = 0;
    int weight = 0;
    int whole = 256;
    friend bool operator==(const Tap&, const Tap&) = default;
  };
  static std::vector<Tap> Taps(int source, int target, Scaling scaling);
  static std::vector<Tap> RowTaps(int source, int target, Scaling scaling);
  // `top` and `bottom`: the rows of the tap, in the picture's RGBA form.
  void DrawRow(const uint8_t* top, const uint8_t* bottom, const Tap& row,
               const PixelLayout& layout, uint32_t* out);
  // Draws the rows through `draw_row(tap, out)`, copying a row that samples
  // the same picture rows as the one above.
  template <typename DrawOne>
  void DrawRows(ScreenRows rows, uint8_t* out, size_t stride, DrawOne draw_row);
  // A whole number of screen columns for each picture column: each pixel
  // packed once and stored that many times, with no table to read.
  void RepeatColumns(const uint8_t* row, const PixelLayout& layout, uint32_t* out) const;

  Size picture_;
  Size target_;
  Scaling scaling_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<uint32_t> packed_;  // one picture row, packed (sharp scaling)
  std::vector<uint8_t> blended_;  // one stretched row, in the picture's form
  std::vector<uint8_t> top_rgba_;  // an index picture's rows of a tap, as RGBA
  std::vector<uint8_t> bottom_rgba_;
  // Screen columns per picture column when that is a whole number, else 0.
  int column_repeat_ = 0;
};

}  // namespace cellshow::window
