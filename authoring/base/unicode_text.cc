/*
 * Converts UTF-8 to code page 437 bytes and back to printable text, and looks up composed forms of
 * characters in two small tables. The functions keep no state and do not call the composing
 * lookups for each other: Utf8ToCp437 takes each code point as it comes, so a caller that wants a
 * letter and its combining accent as one byte has to compose them first.
 */
#include "authoring/base/unicode_text.h"

#include <cstdio>
#include <utility>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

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

}  // namespace

// Both parts must match: 0x0065 with 0x0301 gives 0x00E9, while a pair not in the table gives
// nullopt and is left to the caller.
std::optional<char32_t> ComposePair(char32_t base, char32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.composed;
  }
  return std::nullopt;
}

// A code point outside the table comes back unchanged, so any character may be passed through.
char32_t CanonicalSingleton(char32_t code_point) {
  for (const auto& [from, to] : kSingletons) {
    if (from == code_point) return to;
  }
  return code_point;
}

std::string CodePointName(char32_t code_point) {
  // Room for "U+", at most eight hex digits and the closing zero. Four digits are the minimum, not
  // the limit: 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

std::optional<std::string> Utf8ToCp437(std::string_view text, std::string* problem) {
  std::string out;
  // Enough for the whole result: each character takes at least one byte of UTF-8 and gives exactly
  // one byte here.
  out.reserve(text.size());
  // Counts code points, not bytes: after a two-byte é the next character is number 2. `problem` is
  // written without a test, so it must not be null.
  size_t character = 1;
  while (!text.empty()) {
    const DecodedChar decoded = DecodeUtf8(text);
    // Has to end the loop: a length of 0 would remove nothing from the text and repeat forever.
    if (decoded.length == 0) {
      *problem = "character " + std::to_string(character) + " is not valid UTF-8";
      return std::nullopt;
    }
    const auto byte = UnicodeToCp437(decoded.code_point, Cp437Source::kAuthored);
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

std::string GlyphText(std::string_view bytes) {
  return Cp437ToUtf8(bytes, Cp437Blanks::kPrintable);
}

}  // namespace cellshow
