// Characters the PC font lacks, drawn as the nearest glyph it has when the
// author asks for it: the table, what a picture then holds and says, and
// the refusal that names the option when it was not given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/approximate_glyph.h"
#include "authoring/pictures/picture.h"
#include "platform/cp437.h"

namespace cellshow {
namespace {

// One row of the table. The text in why is printed when the row fails, so it should give the
// reason for the choice and not only name the character.
struct Stand {
  char32_t code_point;
  uint8_t byte;
  const char* why;
};

TEST(Approximate, NearestGlyphByCoveredArea) {
  const std::vector<Stand> table = {
      {0x2581, 0x20, "lower 1/8: nearer the blank than the lower half"},
      {0x2582, 0xDC, "lower 2/8: as near the blank as the lower half; the ink is kept"},
      {0x2583, 0xDC, "lower 3/8"},
      {0x2585, 0xDC, "lower 5/8"},
      {0x2586, 0xDB, "lower 6/8: as near the half as the whole; the ink is kept"},
      {0x2587, 0xDB, "lower 7/8"},
      {0x2589, 0xDB, "left 7/8"},
      {0x258B, 0xDD, "left 5/8: the left half"},
      {0x258E, 0xDD, "left 2/8"},
      {0x258F, 0x20, "left 1/8"},
      {0x2594, 0x20, "upper 1/8"},
      {0x2595, 0x20, "right 1/8"},
      {0x2596, 0xDC, "lower left quadrant: the lower half"},
      {0x2597, 0xDC, "lower right quadrant"},
      {0x2598, 0xDF, "upper left quadrant: the upper half"},
      {0x259D, 0xDF, "upper right quadrant"},
      {0x2599, 0xDB, "three quadrants: the whole cell"},
      {0x259B, 0xDB, "three quadrants"},
      {0x259C, 0xDB, "three quadrants"},
      {0x259F, 0xDB, "three quadrants"},
      {0x259A, 0xB1, "opposite quadrants: half the cell, evenly"},
      {0x259E, 0xB1, "opposite quadrants"},
      {0x2501, 0xCD, "heavy line: the double line"},
      {0x2503, 0xBA, "heavy vertical"},
      {0x2508, 0xC4, "dashed line: the solid one"},
      {0x250A, 0xB3, "dashed vertical"},
      {0x250F, 0xC9, "heavy corner: the double corner"},
      {0x250D, 0xD5, "light down, heavy right: single down, double right"},
      {0x252D, 0xC2, "arms of mixed weights: the weight most of them have"},
      {0x256D, 0xDA, "arc: the square corner"},
      {0x2574, 0xC4, "half line: the whole line"},
      {0x257B, 0xBA, "heavy half line down"},
      {0x2571, '/', "diagonal"},
      {0x2572, '\\', "diagonal"},
      {0x2573, 'X', "diagonal cross"},
  };
  for (const Stand& stand : table) {
    EXPECT_EQ(ApproximateCp437(stand.code_point), stand.byte) << stand.why;
  }
  // Only characters the PC font lacks have a stand-in; anything else has none.
  for (const char32_t code_point : {char32_t{0x2580}, char32_t{0x2588}, char32_t{0x2500},
                                    char32_t{0x2550}, char32_t{'A'}, char32_t{0x4E2D},
                                    char32_t{0x1FB00}}) {
    EXPECT_FALSE(ApproximateCp437(code_point)) << std::hex << uint32_t{code_point};
  }
}

TEST(Approximate, EveryStandInIsForACharacterTheFontLacks) {
  for (char32_t code_point = 0x2500; code_point <= 0x259F; ++code_point) {
    const bool in_font = UnicodeToCp437(code_point, Cp437Source::kAuthored).has_value();
    EXPECT_NE(in_font, ApproximateCp437(code_point).has_value())
        << "U+" << std::hex << uint32_t{code_point}
        << (in_font ? " is in the font and has a stand-in" : " has neither glyph nor stand-in");
  }
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The decoder is part of the case, so one loop serves ANSI and text pictures. Because an empty
// first_cells marks a refusal, a case that expects a picture must list at least one cell.
struct Case {
  const char* name;
  PictureDecoder decode;
  std::string input;
  PictureOptions options;
  std::vector<uint8_t> first_cells;  // the characters of row 1, from column 1
  std::string warning_or_error;      // the one warning, or the error when cells is empty
};

// The spelling decides how a refusal names the option, so the cases that expect a picture can
// leave it at the default.
PictureOptions Approximating(OptionSpelling spelling = OptionSpelling::kManifest) {
  PictureOptions options;
  options.approximate = true;
  options.spelling = spelling;
  return options;
}

// Leaves approximate at its default, which has to be off for the cases that expect a refusal
// naming the option.
PictureOptions Spelt(OptionSpelling spelling) {
  PictureOptions options;
  options.spelling = spelling;
  return options;
}

TEST(Approximate, PicturesSayWhatWasReplaced) {
  const std::string lower_3_8 = "\xE2\x96\x83";   // U+2583
  const std::string quadrant = "\xE2\x96\x96";    // U+2596
  const std::string heavy = "\xE2\x94\x81";       // U+2501
  const std::string cjk = "\xE4\xB8\xAD";         // U+4E2D, no stand-in
  // In the first case the colour sequence takes no cell, so the quadrant is in column 1. U+2583
  // comes first in the note with 2 uses; U+2501 and U+2596 tie at 1 and follow by code point,
  // although the quadrant came earlier in the input.
  const std::vector<Case> cases = {
      {"ansi, counted by kind, the most frequent first", DecodeAnsiPicture,
       "\x1B[31m" + quadrant + lower_3_8 + lower_3_8 + "A" + heavy, Approximating(),
       {0xDC, 0xDC, 0xDC, 'A', 0xCD},
       "has 4 characters that code page 437 has no glyph for, drawn as the nearest glyph it "
       "has (approximate): U+2583 x 2, U+2501 x 1, U+2596 x 1"},
      {"text, one character", DecodeTextPicture, "x" + lower_3_8, Approximating(),
       {'x', 0xDC},
       "has 1 character that code page 437 has no glyph for, drawn as the nearest glyph it "
       "has (approximate): U+2583 x 1"},
      {"ansi without the option names it", DecodeAnsiPicture, "ab" + lower_3_8,
       Spelt(OptionSpelling::kManifest), {},
       "line 1, column 3: U+2583 has no code page 437 character; approximate = true draws such "
       "characters as the nearest glyph it has"},
      {"on the command line, the flag", DecodeAnsiPicture, "ab" + lower_3_8,
       Spelt(OptionSpelling::kCommandLine), {},
       "line 1, column 3: U+2583 has no code page 437 character; --approximate draws such "
       "characters as the nearest glyph it has"},
      {"a character with no stand-in is refused even so", DecodeAnsiPicture,
       lower_3_8 + cjk, Approximating(), {},
       "line 1, column 2: U+4E2D has no code page 437 character"},
      {"text without the option names it", DecodeTextPicture, lower_3_8,
       Spelt(OptionSpelling::kManifest), {},
       "line 1, column 1: U+2583 has no code page 437 character; approximate = true draws such "
       "characters as the nearest glyph it has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.first_cells.empty()) {
      try {
        c.decode(Bytes(c.input), c.options);
        // Records the failure and goes on to the next case, where FAIL would leave the whole test.
        ADD_FAILURE() << "accepted";
      } catch (const ToolError& error) {
        // One side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(error.what(), c.warning_or_error);
      }
      continue;
    }
    const DecodedPicture picture = c.decode(Bytes(c.input), c.options);
    // Each column takes two bytes in cells, the character first, so column 5 is at index 8. The
    // second byte of each pair is not looked at here.
    for (size_t i = 0; i < c.first_cells.size(); ++i) {
      EXPECT_EQ(picture.cells[i * 2], c.first_cells[i]) << "column " << i + 1;
    }
    // Comparing the whole list also proves that there is one warning for the picture, not one for
    // each character replaced.
    EXPECT_EQ(picture.warnings, std::vector<std::string>{c.warning_or_error});
  }
}

// Eight kinds are added once each: six are named and the last two are only counted. U+2584 and
// U+2588 are in the PC font, yet they are counted too, because Add does not ask whether a
// character needed replacing.
TEST(Approximate, NamesAFewKindsAndCountsTheRest) {
  ApproximationCount count;
  for (char32_t code_point = 0x2581; code_point <= 0x2588; ++code_point) count.Add(code_point);
  EXPECT_EQ(count.Note(),
            "has 8 characters that code page 437 has no glyph for, drawn as the nearest glyph "
            "it has (approximate): U+2581 x 1, U+2582 x 1, U+2583 x 1, U+2584 x 1, U+2585 x 1, "
            "U+2586 x 1, and 2 more kinds");
}

}  // namespace
}  // namespace cellshow
