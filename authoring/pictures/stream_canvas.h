#pragma once
// The cursor of the formats that are streams of characters and codes of
// their own (TundraDraw, Avatar), over the canvas ANSI art is drawn on
// (authoring/pictures/ansi_interpreter.h), which grows down to the lowest
// row drawn. Characters go left to right at the art's width; one drawn in
// the last column moves the cursor to the next line at once, as the scene's
// viewers do (so a full line and a line break leave an empty row, as .ans).

#include <cstdint>

#include "authoring/pictures/ansi_interpreter.h"

namespace cellshow {

class StreamCanvas {
 public:
  explicit StreamCanvas(int width) : canvas_(width) {}

  AnsiCanvas& canvas() { return canvas_; }
  int width() const { return canvas_.width(); }
  int64_t row() const { return row_; }
  int column() const { return column_; }

  void Draw(uint8_t character, uint8_t attribute);
  void CarriageReturn() { column_ = 0; }
  // To the start of the next line.
  void LineFeed();
  // To the next multiple of 8 columns (the next line past the last column).
  void Tab();
  void Backspace();
  // Row and column 0-based; the column is kept inside the width and the row
  // at or below the top (a row past the picture's limit is refused only
  // when something is drawn there).
  void MoveTo(int64_t row, int64_t column);
  void MoveBy(int64_t rows, int64_t columns) { MoveTo(row_ + rows, column_ + columns); }
  // Every cell blank, the cursor at the top left.
  void Clear();
  // Blanks in `attribute` from the cursor to the end of its line.
  void EraseToLineEnd(uint8_t attribute);

  // The cells drawn, as a picture (with the warning of columns cut past 80).
  DecodedPicture TakePicture();

 private:
  AnsiCanvas canvas_;
  int64_t row_ = 0;
  int column_ = 0;
};

}  // namespace cellshow
