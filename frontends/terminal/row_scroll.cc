#include "frontends/terminal/row_scroll.h"

#include <array>
#include <cstring>

namespace cellshow::terminal {
namespace {

constexpr int kRows = kScreenRows;
// A scroll costs a region, a move, the scroll and the reset: some 17 bytes,
// and every cell drawn costs at least one.
constexpr int kScrollCostCells = 17;

const uint8_t* Row(const TextScreen& text, int row) {
  return text.data() + static_cast<size_t>((row - 1) * kRowBytes);
}

int DifferingCells(const TextScreen& a, const TextScreen& b, int row) {
  const uint8_t* x = Row(a, row);
  const uint8_t* y = Row(b, row);
  int cells = 0;
  for (int i = 0; i < kRowBytes; i += 2) {
    if (x[i] != y[i] || x[i + 1] != y[i + 1]) ++cells;
  }
  return cells;
}

// Index 1..kRows; [0] unused.
using PerRow = std::array<int, kRows + 1>;
using RowHashes = std::array<uint64_t, kRows + 1>;

// Eight bytes at a time; equal hashes are confirmed byte for byte.
RowHashes HashRows(const TextScreen& text) {
  static_assert(kRowBytes % 8 == 0);
  RowHashes hashes{};
  for (int row = 1; row <= kRows; ++row) {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    const uint8_t* bytes = Row(text, row);
    for (int i = 0; i < kRowBytes; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + i, sizeof word);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    }
    hashes[static_cast<size_t>(row)] = hash;
  }
  return hashes;
}

// Running sums: Sum(sums, a, b) is the total of rows a..b.
using Sums = std::array<int, kRows + 1>;

Sums RunningSums(const PerRow& values) {
  Sums sums{};
  for (size_t row = 1; row <= kRows; ++row) sums[row] = sums[row - 1] + values[row];
  return sums;
}

int Sum(const Sums& sums, int first, int last) {
  if (last < first) return 0;
  return sums[static_cast<size_t>(last)] - sums[static_cast<size_t>(first - 1)];
}

// What moving each row's new content from `distance` rows away (in
// `direction`) gains: the cells it would have cost in place, or, when it does
// not match, a row taken as drawn in full. None when no changed row matches.
std::optional<PerRow> MovedGains(const TextScreen& before, const TextScreen& after,
                                 const RowHashes& before_hashes, const RowHashes& after_hashes,
                                 const PerRow& in_place, int direction, int distance) {
  PerRow moved{};
  bool any_match = false;
  for (int row = 1; row <= kRows; ++row) {
    const auto r = static_cast<size_t>(row);
    const int source = row + direction * distance;
    const bool matches = source >= 1 && source <= kRows &&
                         after_hashes[r] == before_hashes[static_cast<size_t>(source)] &&
                         std::memcmp(Row(after, row), Row(before, source), kRowBytes) == 0;
    any_match = any_match || (matches && in_place[r] != 0);
    moved[r] = matches ? in_place[r] : -(kScreenColumns - in_place[r]);
  }
  if (!any_match) return std::nullopt;
  return moved;
}

struct Candidate {
  int gain = kScrollCostCells;  // a scroll must gain more than it costs
  std::optional<BandScroll> band;
};

// Tries every band for one scroll; keeps the best in `best`.
void TryBands(const Sums& moved_sums, const Sums& came_in_sums, int direction, int distance,
              Candidate& best) {
  for (int top = 1; top <= kRows; ++top) {
    for (int bottom = top + distance; bottom <= kRows; ++bottom) {
      // Up: rows top..bottom-distance move, the last `distance` come in.
      // Down: the first `distance` come in, the rest move.
      const int gain = direction > 0 ? Sum(moved_sums, top, bottom - distance) +
                                           Sum(came_in_sums, bottom - distance + 1, bottom)
                                     : Sum(came_in_sums, top, top + distance - 1) +
                                           Sum(moved_sums, top + distance, bottom);
      if (gain > best.gain) best = Candidate{gain, BandScroll{top, bottom, direction * distance}};
    }
  }
}

}  // namespace

std::optional<BandScroll> FindBandScroll(const TextScreen& before, const TextScreen& after) {
  // Cells to draw for each row if nothing moves.
  PerRow in_place{};
  bool any_change = false;
  for (int row = 1; row <= kRows; ++row) {
    in_place[static_cast<size_t>(row)] = DifferingCells(before, after, row);
    any_change = any_change || in_place[static_cast<size_t>(row)] != 0;
  }
  if (!any_change) return std::nullopt;
  const RowHashes before_hashes = HashRows(before);
  const RowHashes after_hashes = HashRows(after);
  // A row that comes in blank is drawn in full instead of costing what it
  // would have cost in place.
  PerRow came_in{};
  for (size_t row = 1; row <= kRows; ++row) came_in[row] = -(kScreenColumns - in_place[row]);
  const Sums came_in_sums = RunningSums(came_in);

  Candidate best;
  for (int distance = 1; distance < kRows; ++distance) {
    for (const int direction : {1, -1}) {
      const std::optional<PerRow> moved = MovedGains(before, after, before_hashes, after_hashes,
                                                     in_place, direction, distance);
      if (moved) TryBands(RunningSums(*moved), came_in_sums, direction, distance, best);
    }
  }
  return best.band;
}

}  // namespace cellshow::terminal
