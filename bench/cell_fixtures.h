#pragma once
// Cells that the pixel comparisons and the render benchmark share.

#include <cstdint>
#include <vector>

#include "platform/pc_state.h"

namespace cellshow::bench {

// Cell i holds character i % 256 in attribute i / 256, padded with blanks in
// light grey to whole rows: 820 rows, no SAUCE record.
inline std::vector<uint8_t> EveryCharacterInEveryAttribute() {
  std::vector<uint8_t> cells;
  for (int i = 0; i < 65536; ++i) {
    cells.push_back(static_cast<uint8_t>(i));
    cells.push_back(static_cast<uint8_t>(i >> 8));
  }
  while (cells.size() % kRowBytes != 0) cells.insert(cells.end(), {0x20, 0x07});
  return cells;
}

}  // namespace cellshow::bench
