#pragma once
// The monitor's stretch of a picture's rows: a PC's monitor spread the 400
// lines over a 4:3 screen, so each line lit a little more than one row of
// square pixels, and where a row of the screen fell across two lines it
// showed a mix of both, as analog scaling does. Each stretched row is
// therefore the mean of the picture rows it covers, weighted by how much of
// each it covers; a stretch enlarges, so a stretched row covers at most two.
// At a whole multiple no row falls across two, and the stretch repeats rows.
//
// One definition for every picture that is stretched: the PNGs the
// authoring tool renders and the window's rows.

#include <cstdint>
#include <span>
#include <vector>

#include "pixels/text_cells.h"

namespace cellshow::pixels {

// Stretched rows per picture row, as the fraction out / in (out >= in).
struct StretchRatio {
  int out = 1;
  int in = 1;
};

// The 4:3 monitor's stretch of a 25-row screen `font_width` wide: its width
// W is shown 3W/4 high, so 400 lines become 540 (480 with 8-pixel cells).
StretchRatio MonitorStretch(FontWidth font_width);

// One stretched row: picture row `first`, blended with `second` by `part`
// of `whole` (part 0: `first` alone).
struct StretchTap {
  int64_t first = 0;
  int64_t second = 0;
  int part = 0;
  int whole = 1;
  friend bool operator==(const StretchTap&, const StretchTap&) = default;
};

// How many rows a picture `rows` high has stretched by `ratio`: as many as
// cover it (the last may cover less than a whole row's worth).
int64_t StretchedRows(int64_t rows, StretchRatio ratio);
// Stretched row `row` of a picture `rows` high, for pictures too tall to
// list every row of.
StretchTap StretchTapAt(int64_t row, int64_t rows, StretchRatio ratio);
// Every stretched row of a picture `rows` high.
std::vector<StretchTap> StretchTaps(int rows, StretchRatio ratio);

// One stretched row from its two picture rows, byte by byte (components of
// any format alike), rounded to the nearest.
void BlendRows(std::span<const uint8_t> first, std::span<const uint8_t> second,
               const StretchTap& tap, std::span<uint8_t> out);

}  // namespace cellshow::pixels
