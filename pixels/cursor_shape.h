#pragma once
// The scan lines of a cell that the text cursor covers, from the shape the
// player gives the video BIOS (INT 10h AH=01h: CH the start line, bit 5 of
// CH the cursor-off bit, CL the end line; five bits each).
//
// Text mode 3 has 16-line cells, but programs give shapes for the 8-line
// cells of the colour adapter: the default underline is 0607h. The VGA BIOS
// emulates those shapes in the taller cell, and this is what the screen
// shows:
//   - a shape that ends in the top four lines stands as it is (0001h);
//   - a shape with both lines below 8 and more than two lines from start to
//     end becomes a block reaching the last line, 15: from its own start
//     when that is in the top three lines (0007h gives 0-15), else from the
//     middle line 8 (0407h gives 8-15);
//   - a thinner one keeps its height and ends on line 14 (0607h and the
//     player's 0506h both give 13-14, the underline);
//   - a shape with a line of 8 or more is taken as it stands, clipped to
//     the cell's 16 lines;
//   - a start below its end, or the off bit, shows no cursor.

#include <cstdint>
#include <optional>

namespace cellshow::pixels {

struct CursorLines {
  int first_line = 0;
  int last_line = 0;
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

std::optional<CursorLines> CursorLinesOfShape(uint16_t shape);

}  // namespace cellshow::pixels
