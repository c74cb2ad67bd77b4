// Code page 437 as the terminal draws it: one printable glyph per byte, the
// graphic glyphs for the control codes, 00h and FFh as plain blanks, and the
// way back from a typed character.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace cellshow::terminal {
namespace {

// Decodes exactly one UTF-8 character; nullopt when `text` is anything else.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[0]);
  // Zero marks a byte that cannot start an accepted character: a continuation byte (80h-BFh) or a
  // lead of F0h and above. Three bytes, the longest form taken here, reach up to U+FFFF.
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  // The shift leaves just the payload bits of the lead: 1Fh for two bytes, 0Fh for three. E2 98 BA
  // gives 2, then 98h after the second byte, then 263Ah after the third.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  return cp;
}

TEST(Cp437Test, EveryByteIsOnePrintableGlyph) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    const std::string_view utf8 = Cp437GlyphUtf8(b, Cp437Blanks::kSpaces);
    const std::optional<char32_t> cp = SingleCodePoint(utf8);
    // Has to be an ASSERT: the lines below dereference cp, which is undefined when it is empty.
    ASSERT_TRUE(cp.has_value()) << "byte " << byte;
    EXPECT_EQ(*cp, Cp437ToUnicode(b, Cp437Blanks::kSpaces)) << "byte " << byte;
    // Neither a C0 or C1 control nor DEL may ever be sent for a cell.
    EXPECT_GE(*cp, 0x20u) << "byte " << byte;
    // In UTF-8 a C1 control is C2h followed by 80h-9Fh, which the raw byte check below lets
    // through, so it has to be caught as a code point.
    EXPECT_FALSE(*cp >= 0x7F && *cp <= 0x9F) << "byte " << byte;
    for (const char c : utf8) {
      const auto raw = static_cast<uint8_t>(c);
      EXPECT_FALSE(raw < 0x20 || raw == 0x7F) << "byte " << byte;
    }
  }
}

TEST(Cp437Test, GlyphsAreDistinctApartFromTheBlanks) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    // With kSpaces these three all become U+0020, so the second of them would count as a repeat.
    if (byte == 0x00 || byte == 0x20 || byte == 0xFF) continue;
    EXPECT_TRUE(
        seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte), Cp437Blanks::kSpaces)).second)
        << "byte " << byte << " repeats a glyph";
  }
}

struct GlyphCase {
  uint8_t byte;
  char32_t code_point;
};

TEST(Cp437Test, NamedGlyphs) {
  const GlyphCase cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'},
      {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
      {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x14, U'\u00B6'}, {0x15, U'\u00A7'},
      {0x1B, U'\u2190'}, {0x1C, U'\u221F'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'}, {0x9F, U'\u0192'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'},
      {0xE3, U'\u03C0'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFB, U'\u221A'},
      {0xFE, U'\u25A0'}, {0xFF, U' '},
  };
  for (const GlyphCase& c : cases) {
    // Widened to int so that a failure prints the number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(Cp437ToUnicode(c.byte, Cp437Blanks::kSpaces), c.code_point) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, TypedCharactersMapBackToTheUpperHalf) {
  // Every glyph of 80h-FEh leads back to its own byte.
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    // FFh is left out of the loop because kSpaces turns it into U+0020, the same as 20h, so its
    // glyph cannot lead back to it.
    const auto b = static_cast<uint8_t>(byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(b, Cp437Blanks::kSpaces), Cp437Source::kTyped),
              std::optional<uint8_t>(b))
        << byte;
  }
  struct Case {
    char32_t code_point;
    std::optional<uint8_t> byte;
  };
  // FFh is reached from the no-break space U+00A0 instead. U+263A and U+2302 are drawn for 01h and
  // 7Fh, yet typing them yields no byte, and neither do the control characters themselves or
  // characters outside the code page, such as U+20AC.
  const Case cases[] = {
      {U'\u00E9', 0x82},
      {U'\u00FC', 0x81},
      {U'\u2591', 0xB0},
      {U'\u00A0', 0xFF},
      {U'A', 0x41},
      {U'\u263A', std::nullopt},
      {U'\u0001', std::nullopt},
      {U'\u007F', std::nullopt},
      {U'\u2302', std::nullopt},
      {U'\0', std::nullopt},
      {U'\u20AC', std::nullopt},
      {U'\u4E00', std::nullopt},
      {U'\U0001F600', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeToCp437(c.code_point, Cp437Source::kTyped), c.byte)
        << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

}  // namespace
}  // namespace cellshow::terminal
