#pragma once
// Characters the PC font lacks, drawn as the glyph it has that covers the
// cell most alike: what programs that turn images into text draw with
// (eighth blocks, quadrants, heavy and dashed lines, arcs) on the glyphs of
// code page 437. Used only when the author asks for it (approximate = true):
// anywhere else such a character is an error, since the picture would not
// show what was drawn.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace cellshow {

// The code page 437 byte that stands in for `code_point`, or nullopt when
// the table has none (the character is in code page 437 already, or is no
// block, line or shade).
std::optional<uint8_t> ApproximateCp437(char32_t code_point);

// How many of each character a picture had drawn in the nearest glyph, for
// its one warning.
class ApproximationCount {
 public:
  void Add(char32_t code_point) { ++counts_[code_point]; }
  bool empty() const { return counts_.empty(); }
  // "has 37 characters that code page 437 has no glyph for, drawn as the
  // nearest glyph it has (approximate): U+2583 x 20, U+2596 x 17", said of
  // the picture; the most frequent first, at most a few named.
  std::string Note() const;

 private:
  std::map<char32_t, int> counts_;
};

}  // namespace cellshow
