/*
 * Works out which picture rows each stretched row covers, and mixes them. Both heights are
 * measured in one integer unit, a picture row being `out` units long and a stretched row `in`, so
 * no position is ever rounded. StretchTapAt finds the overlap as a tap, StretchTaps lists the taps
 * of a whole picture, and BlendRows applies one to a pair of rows.
 */
#include "pixels/row_stretch.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "pixels/screen_picture.h"
#include "pixels/text_cells.h"

namespace cellshow::pixels {

// For a width of 720 this is 2160 / 1600, reduced to 27 / 20.
StretchRatio MonitorStretch(FontWidth font_width) {
  const int out = 3 * RowWidth(font_width);
  const int in = 4 * kScreenHeightPixels;
  const int divisor = std::gcd(out, in);
  return {out / divisor, in / divisor};
}

namespace {

// The ratio in lowest terms: in units in which a picture row is `out` long
// and a stretched row `in`.
StretchRatio Lowest(StretchRatio ratio) {
  const int divisor = std::gcd(ratio.out, ratio.in);
  return {ratio.out / divisor, ratio.in / divisor};
}

}  // namespace

int64_t StretchedRows(int64_t rows, StretchRatio ratio) {
  if (rows <= 0 || ratio.out <= 0 || ratio.in <= 0) return 0;
  const StretchRatio lowest = Lowest(ratio);
  return (rows * lowest.out + lowest.in - 1) / lowest.in;
}

StretchTap StretchTapAt(int64_t row, int64_t rows, StretchRatio ratio) {
  const StretchRatio lowest = Lowest(ratio);
  const int64_t start = row * lowest.in;
  // The last row may run past the picture's end; cutting it there keeps `second` within the
  // picture.
  const int64_t stop = std::min(start + lowest.in, rows * lowest.out);
  StretchTap tap;
  tap.first = start / lowest.out;
  tap.second = tap.first;
  tap.whole = static_cast<int>(stop - start);
  // Where the next picture row begins. At 27 / 20, stretched row 1 spans 20 to 40 and crosses 27,
  // so 13 of its 20 units come from picture row 1.
  const int64_t boundary = (tap.first + 1) * lowest.out;
  if (stop > boundary) {
    tap.second = tap.first + 1;
    tap.part = static_cast<int>(stop - boundary);
  }
  return tap;
}

std::vector<StretchTap> StretchTaps(int rows, StretchRatio ratio) {
  std::vector<StretchTap> taps(static_cast<size_t>(StretchedRows(rows, ratio)));
  for (size_t y = 0; y < taps.size(); ++y) {
    taps[y] = StretchTapAt(static_cast<int64_t>(y), rows, ratio);
  }
  return taps;
}

void BlendRows(std::span<const uint8_t> first, std::span<const uint8_t> second,
               const StretchTap& tap, std::span<uint8_t> out) {
  const size_t count = std::min({first.size(), second.size(), out.size()});
  if (tap.part == 0) {
    std::copy_n(first.begin(), count, out.begin());
    return;
  }
  const auto whole = static_cast<uint32_t>(tap.whole);
  const auto part = static_cast<uint32_t>(tap.part);
  const uint32_t rest = whole - part;
  const uint32_t half = whole / 2;
  // A division by a multiplication: exact for every sum here while the
  // whole is small (sum x whole's error < 2^32), as a stretch's always is.
  constexpr uint32_t kExactBelow = 4096;
  if (whole >= kExactBelow) {
    for (size_t i = 0; i < count; ++i) {
      out[i] = static_cast<uint8_t>((first[i] * rest + second[i] * part + half) / whole);
    }
    return;
  }
  // Rounded up, so that exact quotients do not fall one short. With `whole` 20 and `part` 13,
  // bytes 100 and 200 give the sum 700 + 2600 + 10 = 3310, hence 165.
  const uint64_t reciprocal = ((uint64_t{1} << 32) + whole - 1) / whole;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t sum = first[i] * rest + second[i] * part + half;
    out[i] = static_cast<uint8_t>((sum * reciprocal) >> 32);
  }
}

}  // namespace cellshow::pixels
