// Code page 437 and Unicode, every byte in every use, against two references
// of the test's own: Python's cp437 codec (read at build time) for the bytes
// it shows as characters, and the font's graphic glyphs for the control
// bytes, which Python reads as controls.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace cellshow {
namespace {

struct Reference {
  char32_t code_point;
  std::string_view utf8;
};

// Python's reading of each byte, with its UTF-8 as Python encodes it.
struct PeerRow {
  char32_t code_point;
  const char* utf8;
  size_t size;
};
constexpr PeerRow kPython[256] = {
#include "tests/python_cp437.inc"
};

Reference Python(int byte) {
  const PeerRow& row = kPython[byte];
  return {row.code_point, std::string_view(row.utf8, row.size)};
}

// What the PC's font draws for the bytes Python reads as controls: 00h is an
// empty cell (U+0000 where every byte keeps a character of its own), the
// others graphic glyphs. The UTF-8 is the compiler's encoding of each glyph.
struct ControlGlyph {
  uint8_t byte;
  char32_t code_point;
  std::string_view utf8;
};
// clang-format off
constexpr ControlGlyph kControlGlyphs[] = {
    {0x00, U'\0', std::string_view("\0", 1)},
    {0x01, U'☺', "☺"}, {0x02, U'☻', "☻"}, {0x03, U'♥', "♥"}, {0x04, U'♦', "♦"},
    {0x05, U'♣', "♣"}, {0x06, U'♠', "♠"}, {0x07, U'•', "•"}, {0x08, U'◘', "◘"},
    {0x09, U'○', "○"}, {0x0A, U'◙', "◙"}, {0x0B, U'♂', "♂"}, {0x0C, U'♀', "♀"},
    {0x0D, U'♪', "♪"}, {0x0E, U'♫', "♫"}, {0x0F, U'☼', "☼"}, {0x10, U'►', "►"},
    {0x11, U'◄', "◄"}, {0x12, U'↕', "↕"}, {0x13, U'‼', "‼"}, {0x14, U'¶', "¶"},
    {0x15, U'§', "§"}, {0x16, U'▬', "▬"}, {0x17, U'↨', "↨"}, {0x18, U'↑', "↑"},
    {0x19, U'↓', "↓"}, {0x1A, U'→', "→"}, {0x1B, U'←', "←"}, {0x1C, U'∟', "∟"},
    {0x1D, U'↔', "↔"}, {0x1E, U'▲', "▲"}, {0x1F, U'▼', "▼"}, {0x7F, U'⌂', "⌂"},
};
// clang-format on

bool IsControlByte(int byte) { return byte < 0x20 || byte == 0x7F; }

// The font's character of each byte, 00h as U+0000 and FFh as U+00A0.
Reference FontGlyph(int byte) {
  if (!IsControlByte(byte)) return Python(byte);
  for (const ControlGlyph& glyph : kControlGlyphs) {
    if (glyph.byte == byte) return {glyph.code_point, glyph.utf8};
  }
  ADD_FAILURE() << "no glyph written out for byte " << byte;
  return {};
}

constexpr Reference kSpace = {U' ', " "};

// What each use reads the two blank cells as; every other byte is its glyph.
struct Use {
  Cp437Blanks blanks;
  const char* name;
  bool nul_as_space;
  bool ff_as_space;
};
constexpr Use kUses[] = {
    {Cp437Blanks::kOwnCharacters, "own characters", false, false},
    {Cp437Blanks::kPrintable, "printable", true, false},
    {Cp437Blanks::kSpaces, "spaces", true, true},
};

Reference Expected(int byte, const Use& use) {
  if (byte == 0x00 && use.nul_as_space) return kSpace;
  if (byte == 0xFF && use.ff_as_space) return kSpace;
  return FontGlyph(byte);
}

TEST(Cp437, ThePeerReadsTheControlBytesAsControls) {
  // The reference leans on this split; a different codec would not do.
  for (int byte = 0; byte < 256; ++byte) {
    if (IsControlByte(byte)) {
      EXPECT_EQ(Python(byte).code_point, static_cast<char32_t>(byte)) << byte;
    } else {
      EXPECT_GE(Python(byte).code_point, U' ') << byte;
    }
  }
  EXPECT_EQ(Python(0xFF).code_point, U'\u00A0');
}

TEST(Cp437, EveryByteReadsAsItsGlyphInEveryUse) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  for (const Use& use : kUses) {
    std::string all_utf8;
    for (int byte = 0; byte < 256; ++byte) {
      const Reference want = Expected(byte, use);
      const auto b = static_cast<uint8_t>(byte);
      EXPECT_EQ(Cp437ToUnicode(b, use.blanks), want.code_point) << use.name << ", byte " << byte;
      EXPECT_EQ(Cp437GlyphUtf8(b, use.blanks), want.utf8) << use.name << ", byte " << byte;
      all_utf8.append(want.utf8);
    }
    EXPECT_EQ(Cp437ToUtf8(all_bytes, use.blanks), all_utf8) << use.name;
  }
}

TEST(Cp437, EveryByteReadsBackToItself) {
  for (const Use& use : kUses) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<uint8_t>(byte);
      const bool blank = (byte == 0x00 && use.nul_as_space) || (byte == 0xFF && use.ff_as_space);
      const std::optional<uint8_t> want = blank ? uint8_t{0x20} : b;
      EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(b, use.blanks), Cp437Source::kAuthored), want)
          << use.name << ", byte " << byte;
    }
  }
  // Python's controls stand for their own bytes too.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Python(byte).code_point, Cp437Source::kAuthored),
              std::optional<uint8_t>(static_cast<uint8_t>(byte)))
        << "byte " << byte;
  }
}

TEST(Cp437, TypedCharactersGiveOnlyPrintableBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::optional<uint8_t> want =
        IsControlByte(byte) ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(FontGlyph(byte).code_point, Cp437Source::kTyped), want)
        << "byte " << byte;
    if (IsControlByte(byte)) {
      EXPECT_EQ(UnicodeToCp437(Python(byte).code_point, Cp437Source::kTyped), std::nullopt)
          << "control " << byte;
    }
  }
}

// Letters an author types for a glyph they resemble.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2126', 0xEA},
    {U'\u03D5', 0xED}, {U'\u2208', 0xEE}, {U'\u2205', 0xED},
};

TEST(Cp437, NoOtherCodePointHasAByte) {
  std::map<char32_t, uint8_t> authored;
  std::map<char32_t, uint8_t> typed;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    authored[FontGlyph(byte).code_point] = b;
    authored[Python(byte).code_point] = b;
    if (!IsControlByte(byte)) typed[FontGlyph(byte).code_point] = b;
  }
  for (const auto& [code_point, byte] : kLookAlikes) authored[code_point] = byte;
  auto lookup = [](const std::map<char32_t, uint8_t>& table, char32_t c) {
    const auto found = table.find(c);
    return found == table.end() ? std::nullopt : std::optional<uint8_t>(found->second);
  };
  int mismatches = 0;
  for (char32_t c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
    const bool same = UnicodeToCp437(c, Cp437Source::kAuthored) == lookup(authored, c) &&
                      UnicodeToCp437(c, Cp437Source::kTyped) == lookup(typed, c);
    if (!same) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      ++mismatches;
    }
  }
}

}  // namespace
}  // namespace cellshow
