#include "authoring/pictures/approximate_glyph.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "authoring/base/unicode_text.h"

namespace cellshow {
namespace {

struct Stand {
  char32_t code_point;
  uint8_t byte;
};

// By code point. Lines: a heavy line becomes the double line (the nearer in
// ink), a dashed one the solid line, an arc the square corner; a junction
// whose arms code page 437 cannot weigh alike (a heavy arm up, a light one
// down) takes the weights most of its arms have; a half line is the whole
// line of its direction. Blocks: the glyph among blank, ▄ ▀ ▌ ▐ and █ whose
// covered area is the nearest, the one with more ink on a tie.
constexpr Stand kTable[] = {
    {0x2501, 0xCD},  // ━ ═
    {0x2503, 0xBA},  // ┃ ║
    {0x2504, 0xC4},  // ┄ ─
    {0x2505, 0xCD},  // ┅ ═
    {0x2506, 0xB3},  // ┆ │
    {0x2507, 0xBA},  // ┇ ║
    {0x2508, 0xC4},  // ┈ ─
    {0x2509, 0xCD},  // ┉ ═
    {0x250A, 0xB3},  // ┊ │
    {0x250B, 0xBA},  // ┋ ║
    {0x250D, 0xD5},  // ┍ ╒
    {0x250E, 0xD6},  // ┎ ╓
    {0x250F, 0xC9},  // ┏ ╔
    {0x2511, 0xB8},  // ┑ ╕
    {0x2512, 0xB7},  // ┒ ╖
    {0x2513, 0xBB},  // ┓ ╗
    {0x2515, 0xD4},  // ┕ ╘
    {0x2516, 0xD3},  // ┖ ╙
    {0x2517, 0xC8},  // ┗ ╚
    {0x2519, 0xBE},  // ┙ ╛
    {0x251A, 0xBD},  // ┚ ╜
    {0x251B, 0xBC},  // ┛ ╝
    {0x251D, 0xC6},  // ┝ ╞
    {0x251E, 0xC3},  // ┞ ├
    {0x251F, 0xC3},  // ┟ ├
    {0x2520, 0xC7},  // ┠ ╟
    {0x2521, 0xC6},  // ┡ ╞
    {0x2522, 0xC6},  // ┢ ╞
    {0x2523, 0xCC},  // ┣ ╠
    {0x2525, 0xB5},  // ┥ ╡
    {0x2526, 0xB4},  // ┦ ┤
    {0x2527, 0xB4},  // ┧ ┤
    {0x2528, 0xB6},  // ┨ ╢
    {0x2529, 0xB5},  // ┩ ╡
    {0x252A, 0xB5},  // ┪ ╡
    {0x252B, 0xB9},  // ┫ ╣
    {0x252D, 0xC2},  // ┭ ┬
    {0x252E, 0xC2},  // ┮ ┬
    {0x252F, 0xD1},  // ┯ ╤
    {0x2530, 0xD2},  // ┰ ╥
    {0x2531, 0xCB},  // ┱ ╦
    {0x2532, 0xCB},  // ┲ ╦
    {0x2533, 0xCB},  // ┳ ╦
    {0x2535, 0xC1},  // ┵ ┴
    {0x2536, 0xC1},  // ┶ ┴
    {0x2537, 0xCF},  // ┷ ╧
    {0x2538, 0xD0},  // ┸ ╨
    {0x2539, 0xCA},  // ┹ ╩
    {0x253A, 0xCA},  // ┺ ╩
    {0x253B, 0xCA},  // ┻ ╩
    {0x253D, 0xC5},  // ┽ ┼
    {0x253E, 0xC5},  // ┾ ┼
    {0x253F, 0xD8},  // ┿ ╪
    {0x2540, 0xC5},  // ╀ ┼
    {0x2541, 0xC5},  // ╁ ┼
    {0x2542, 0xD7},  // ╂ ╫
    {0x2543, 0xC5},  // ╃ ┼
    {0x2544, 0xC5},  // ╄ ┼
    {0x2545, 0xC5},  // ╅ ┼
    {0x2546, 0xC5},  // ╆ ┼
    {0x2547, 0xCE},  // ╇ ╬
    {0x2548, 0xCE},  // ╈ ╬
    {0x2549, 0xCE},  // ╉ ╬
    {0x254A, 0xCE},  // ╊ ╬
    {0x254B, 0xCE},  // ╋ ╬
    {0x254C, 0xC4},  // ╌ ─
    {0x254D, 0xCD},  // ╍ ═
    {0x254E, 0xB3},  // ╎ │
    {0x254F, 0xBA},  // ╏ ║
    {0x256D, 0xDA},  // ╭ ┌
    {0x256E, 0xBF},  // ╮ ┐
    {0x256F, 0xD9},  // ╯ ┘
    {0x2570, 0xC0},  // ╰ └
    {0x2571, 0x2F},  // ╱ /
    {0x2572, 0x5C},  // ╲ backslash
    {0x2573, 0x58},  // ╳ X
    {0x2574, 0xC4},  // ╴ ─
    {0x2575, 0xB3},  // ╵ │
    {0x2576, 0xC4},  // ╶ ─
    {0x2577, 0xB3},  // ╷ │
    {0x2578, 0xCD},  // ╸ ═
    {0x2579, 0xBA},  // ╹ ║
    {0x257A, 0xCD},  // ╺ ═
    {0x257B, 0xBA},  // ╻ ║
    {0x257C, 0xC4},  // ╼ ─
    {0x257D, 0xB3},  // ╽ │
    {0x257E, 0xC4},  // ╾ ─
    {0x257F, 0xB3},  // ╿ │
    {0x2581, 0x20},  // ▁ lower 1/8: nearer the blank
    {0x2582, 0xDC},  // ▂ lower 2/8: as near the blank as ▄, and the ink is kept
    {0x2583, 0xDC},  // ▃ lower 3/8
    {0x2585, 0xDC},  // ▅ lower 5/8
    {0x2586, 0xDB},  // ▆ lower 6/8: as near ▄ as █, and the ink is kept
    {0x2587, 0xDB},  // ▇ lower 7/8
    {0x2589, 0xDB},  // ▉ left 7/8
    {0x258A, 0xDB},  // ▊ left 6/8
    {0x258B, 0xDD},  // ▋ left 5/8: ▌
    {0x258D, 0xDD},  // ▍ left 3/8
    {0x258E, 0xDD},  // ▎ left 2/8
    {0x258F, 0x20},  // ▏ left 1/8
    {0x2594, 0x20},  // ▔ upper 1/8
    {0x2595, 0x20},  // ▕ right 1/8
    {0x2596, 0xDC},  // ▖ one quadrant: the half across the cell it is in
    {0x2597, 0xDC},  // ▗
    {0x2598, 0xDF},  // ▘ ▀
    {0x2599, 0xDB},  // ▙ three quadrants: the whole cell
    {0x259A, 0xB1},  // ▚ two opposite quadrants: half the cell inked evenly, ▒
    {0x259B, 0xDB},  // ▛
    {0x259C, 0xDB},  // ▜
    {0x259D, 0xDF},  // ▝
    {0x259E, 0xB1},  // ▞
    {0x259F, 0xDB},  // ▟
};

constexpr int kNamedAtMost = 6;

}  // namespace

std::optional<uint8_t> ApproximateCp437(char32_t code_point) {
  const auto* end = std::end(kTable);
  const auto* found = std::lower_bound(
      std::begin(kTable), end, code_point,
      [](const Stand& stand, char32_t wanted) { return stand.code_point < wanted; });
  if (found == end || found->code_point != code_point) return std::nullopt;
  return found->byte;
}

std::string ApproximationCount::Note() const {
  std::vector<std::pair<char32_t, int>> by_count(counts_.begin(), counts_.end());
  std::stable_sort(by_count.begin(), by_count.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  int total = 0;
  for (const auto& [code_point, count] : by_count) total += count;
  std::string note = "has " + std::to_string(total) +
                     (total == 1 ? " character" : " characters") +
                     " that code page 437 has no glyph for, drawn as the nearest glyph it has "
                     "(approximate): ";
  for (size_t i = 0; i < by_count.size(); ++i) {
    if (i == kNamedAtMost) {
      note += ", and " + std::to_string(by_count.size() - i) + " more kinds";
      break;
    }
    if (i > 0) note += ", ";
    note += CodePointName(by_count[i].first) + " x " + std::to_string(by_count[i].second);
  }
  return note;
}

}  // namespace cellshow
