/*
 * Translates between code page 437 bytes, Unicode code points and UTF-8 text. Going out, a byte
 * indexes the glyph table and the code point is encoded; coming in, UTF-8 is decoded one code
 * point at a time and each is looked up in a hash map made by inverting that same table. The
 * composition tables stand apart: Utf8ToCp437 does not use them, so a caller whose text holds
 * combining accents has to compose it first.
 */
#include "authoring/cp437.h"

#include "platform/cp437.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace cellshow {
namespace {

// The glyphs of the PC text font, byte by byte.
constexpr const auto& kGlyphs = kCp437Glyphs;

// Letters that look like a glyph of the table and are often typed for it.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of, for epsilon
    {0x2205, 0xED},  // empty set, for phi
};

// The canonical decompositions of the accented letters of the font.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};
constexpr Composition kCompositions[] = {
    {0x0041, 0x0308, 0x00C4}, {0x0041, 0x030A, 0x00C5}, {0x0043, 0x0327, 0x00C7},
    {0x0045, 0x0301, 0x00C9}, {0x004E, 0x0303, 0x00D1}, {0x004F, 0x0308, 0x00D6},
    {0x0055, 0x0308, 0x00DC}, {0x0061, 0x0300, 0x00E0}, {0x0061, 0x0301, 0x00E1},
    {0x0061, 0x0302, 0x00E2}, {0x0061, 0x0308, 0x00E4}, {0x0061, 0x030A, 0x00E5},
    {0x0063, 0x0327, 0x00E7}, {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9},
    {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0308, 0x00EB}, {0x0069, 0x0300, 0x00EC},
    {0x0069, 0x0301, 0x00ED}, {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0308, 0x00EF},
    {0x006E, 0x0303, 0x00F1}, {0x006F, 0x0300, 0x00F2}, {0x006F, 0x0301, 0x00F3},
    {0x006F, 0x0302, 0x00F4}, {0x006F, 0x0308, 0x00F6}, {0x0075, 0x0300, 0x00F9},
    {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB}, {0x0075, 0x0308, 0x00FC},
    {0x0079, 0x0308, 0x00FF},
};
// Code points whose composed form is another single character of the font.
constexpr std::pair<char32_t, char32_t> kSingletons[] = {
    {0x037E, 0x003B}, {0x0387, 0x00B7}, {0x1FEF, 0x0060},
    {0x2126, 0x03A9}, {0x212A, 0x004B}, {0x212B, 0x00C5},
};

// Inverts the glyph table once, on the first call, and keeps the map for the life of the process;
// it is never deleted, so it stays usable while other static objects are destroyed.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const auto* const table = [] {
    auto* map = new std::unordered_map<char32_t, uint8_t>();
    for (int byte = 0; byte < 256; ++byte) (*map)[kGlyphs[byte]] = static_cast<uint8_t>(byte);
    // Added to the glyph entries, not in place of them: U+0001 and the glyph of byte 1 both lead
    // to byte 1.
    for (char32_t c = 1; c < 0x20; ++c) (*map)[c] = static_cast<uint8_t>(c);
    (*map)[0x7F] = 0x7F;
    for (const auto& [c, byte] : kLookAlikes) (*map)[c] = byte;
    return map;
  }();
  return *table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  const auto& table = ReverseTable();
  const auto found = table.find(code_point);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// A zero length is the sign of failure, and empty text gives it too. For C3 A9 the value starts as
// 3, then 3 << 6 | 29h makes E9h, with length 2.
DecodedChar DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto b0 = static_cast<uint8_t>(text[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return {};
    value = value << 6 | (b & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end: C0 80 would decode to 0,
  // below the minimum of 80h for two bytes.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

// Picks the shortest form that holds the value, so U+2592 takes three bytes: E2 96 92.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) AppendUtf8(out, kGlyphs[static_cast<uint8_t>(byte)]);
  return out;
}

std::optional<char32_t> ComposePair(char32_t base, char32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.composed;
  }
  return std::nullopt;
}

// One pass is enough, since no replacement is itself a code point to be replaced.
char32_t CanonicalSingleton(char32_t code_point) {
  for (const auto& [from, to] : kSingletons) {
    if (from == code_point) return to;
  }
  return code_point;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

std::optional<std::string> Utf8ToCp437(std::string_view text, std::string* problem) {
  std::string out;
  // Each code point takes at least one byte of UTF-8 and gives exactly one here, so the string
  // never has to grow.
  out.reserve(text.size());
  // Counts code points, not bytes, and a combining accent counts as one of its own.
  size_t character = 1;
  while (!text.empty()) {
    const DecodedChar decoded = DecodeUtf8(text);
    if (decoded.length == 0) {
      *problem = "character " + std::to_string(character) + " is not valid UTF-8";
      return std::nullopt;
    }
    const auto byte = UnicodeToCp437(decoded.code_point);
    if (!byte) {
      *problem = "character " + std::to_string(character) + " (" +
                 CodePointName(decoded.code_point) + ") has no code page 437 form";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
    text.remove_prefix(decoded.length);
    ++character;
  }
  return out;
}

}  // namespace cellshow
