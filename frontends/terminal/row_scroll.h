#pragma once
// Finding that the picture in a band of rows moved by whole rows (a page
// scrolled, a scroll-in stepped on), so that the terminal can move those
// rows itself and only the rows that came in are sent. Judged on the PC's
// text alone: what the terminal shows follows from the text of the last
// frame, and the renderer still compares every cell afterwards, so a poor
// guess costs bytes, never a wrong picture.

#include <optional>

#include "platform/virtual_pc.h"

namespace cellshow::terminal {

// Rows top..bottom (1-based, inclusive) move by `shift` rows: up when
// positive (row r shows what row r + shift showed; the bottom `shift` rows
// come in new), down when negative.
struct BandScroll {
  int top = 0;
  int bottom = 0;
  int shift = 0;
  friend bool operator==(const BandScroll&, const BandScroll&) = default;
};

// The band scroll that leaves the fewest cells to draw when `before` is on
// the terminal and `after` must be, if it saves more than moving the rows
// costs; none otherwise.
std::optional<BandScroll> FindBandScroll(const TextScreen& before, const TextScreen& after);

}  // namespace cellshow::terminal
