#include "frontends/terminal/narrow_glyphs.h"

#include <array>

namespace cellshow::terminal {
namespace {

using Table = std::array<NarrowGlyph, 256>;

// Bytes from `first` on drawn as the characters of `chars`, in turn.
constexpr void Fill(Table& table, int first, std::string_view chars, bool line_drawing) {
  for (size_t i = 0; i < chars.size(); ++i) {
    table[static_cast<size_t>(first) + i] = NarrowGlyph{chars[i], line_drawing};
  }
}

constexpr Table MakeTable() {
  Table table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[static_cast<size_t>(byte)] =
        NarrowGlyph{byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?', false};
  }
  // The blanks.
  Fill(table, 0x00, " ", false);
  Fill(table, 0xFF, " ", false);
  // The control-range pictures: faces, suits, notes, arrows; the house.
  Fill(table, 0x01, "oov", false);
  Fill(table, 0x05, "****o*oo!!*><|!PS_|^v><L-^v", false);
  Fill(table, 0x7F, "^", false);
  // Accented letters, currencies, ordinals, signs, guillemets.
  Fill(table, 0x80, "CueaaaaceeeiiiAAEaAooouuyOUc", false);
  Fill(table, 0x9D, "YPfaiounNao?--", false);
  Fill(table, 0xAB, "?" "?!<>", false);
  // Blocks: a steady full block goes out as a blank on its colour instead.
  Fill(table, 0xDB, "#_[]^", false);
  // Greek letters and mathematical signs.
  Fill(table, 0xE0, "aBG", false);
  Fill(table, 0xE4, "SsutFOOd8fen=", false);
  Fill(table, 0xF4, "()/~", false);
  Fill(table, 0xFB, "vn2#", false);
  // The line-drawing set: the diamond, the pound, the shades, every box
  // character by the arms it has (double lines as single), pi, plus-minus,
  // greater and less or equal, the degree and the middle dots.
  Fill(table, 0x04, "`", true);
  Fill(table, 0x9C, "}", true);
  Fill(table, 0xB0, "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl", true);
  Fill(table, 0xE3, "{", true);
  Fill(table, 0xF1, "gzy", true);
  Fill(table, 0xF8, "f~~", true);
  return table;
}

constexpr Table kTable = MakeTable();

}  // namespace

NarrowGlyph NarrowGlyphOf(uint8_t cp437) { return kTable[cp437]; }

}  // namespace cellshow::terminal
