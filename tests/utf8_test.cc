// The one UTF-8 decoder: well-formed characters at the edges of each length,
// every kind of broken sequence, and every code point there is.

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace cellshow {
namespace {

struct Case {
  const char* name;
  std::string_view bytes;
  char32_t code_point;    // 0 for a broken start
  size_t length;          // the character's bytes; 0 when broken
  size_t invalid_length;  // the broken start's bytes
  bool truncated;
};

using std::string_view_literals::operator""sv;

constexpr Case kCases[] = {
    // Well formed, at the edges of each length.
    {"NUL", "\0"sv, 0x0, 1, 0, false},
    {"last of one byte", "\x7F", 0x7F, 1, 0, false},
    {"first of two bytes", "\xC2\x80", 0x80, 2, 0, false},
    {"last of two bytes", "\xDF\xBF", 0x7FF, 2, 0, false},
    {"first of three bytes", "\xE0\xA0\x80", 0x800, 3, 0, false},
    {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, 0, false},
    {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, 0, false},
    {"replacement character", "\xEF\xBF\xBD", 0xFFFD, 3, 0, false},
    {"last of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3, 0, false},
    {"first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4, 0, false},
    {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, 0, false},
    {"only the first character", "A\x80", 'A', 1, 0, false},
    {"a character, then more", "\xC3\xA9z", 0xE9, 2, 0, false},
    // Overlong forms.
    {"overlong NUL in two", "\xC0\x80", 0, 0, 1, false},
    {"overlong slash in two", "\xC0\xAF", 0, 0, 1, false},
    {"overlong 7Fh in two", "\xC1\xBF", 0, 0, 1, false},
    {"overlong NUL in three", "\xE0\x80\x80", 0, 0, 1, false},
    {"overlong 7FFh in three", "\xE0\x9F\xBF", 0, 0, 1, false},
    {"overlong NUL in four", "\xF0\x80\x80\x80", 0, 0, 1, false},
    {"overlong FFFFh in four", "\xF0\x8F\xBF\xBF", 0, 0, 1, false},
    // Surrogates.
    {"first high surrogate", "\xED\xA0\x80", 0, 0, 1, false},
    {"last low surrogate", "\xED\xBF\xBF", 0, 0, 1, false},
    {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", 0, 0, 1, false},
    // Past U+10FFFF.
    {"110000h", "\xF4\x90\x80\x80", 0, 0, 1, false},
    {"lead F5h", "\xF5\x80\x80\x80", 0, 0, 1, false},
    {"lead F7h", "\xF7\xBF\xBF\xBF", 0, 0, 1, false},
    {"five bytes", "\xF8\x88\x80\x80\x80", 0, 0, 1, false},
    {"six bytes", "\xFC\x84\x80\x80\x80\x80", 0, 0, 1, false},
    {"byte FEh", "\xFE", 0, 0, 1, false},
    {"byte FFh", "\xFF", 0, 0, 1, false},
    // Lone continuation bytes.
    {"first continuation byte", "\x80", 0, 0, 1, false},
    {"last continuation byte", "\xBF", 0, 0, 1, false},
    {"continuation bytes in a row", "\x80\x80", 0, 0, 1, false},
    // Cut short by the end of the text.
    {"two-byte lead alone", "\xC3", 0, 0, 1, true},
    {"three-byte lead alone", "\xE2", 0, 0, 1, true},
    {"three bytes, two given", "\xE2\x82", 0, 0, 2, true},
    {"four bytes, three given", "\xF0\x9F\x98", 0, 0, 3, true},
    {"E0h and a byte that cannot follow it", "\xE0\x80", 0, 0, 1, false},
    // Cut short by a byte that cannot go on: it is not part of the break.
    {"two bytes, then ASCII", "\xC3\x41", 0, 0, 1, false},
    {"three bytes, ASCII third", "\xE2\x82\x41", 0, 0, 2, false},
    {"four bytes, a new lead fourth", "\xF0\x9F\x98\xC3\xA9", 0, 0, 3, false},
    {"empty text", ""sv, 0, 0, 0, false},
};

TEST(Utf8, DecodesTheTable) {
  for (const Case& c : kCases) {
    const DecodedChar got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.length, c.length) << c.name;
    EXPECT_EQ(got.invalid_length, c.invalid_length) << c.name;
    EXPECT_EQ(got.truncated, c.truncated) << c.name;
    EXPECT_EQ(got.code_point, c.code_point) << c.name;
  }
}

TEST(Utf8, EveryCodePointGoesThereAndBack) {
  int failures = 0;
  for (char32_t c = 0; c <= 0x10FFFF && failures < 10; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const EncodedChar encoded = EncodeUtf8(c);
    const size_t want_size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const DecodedChar decoded = DecodeUtf8(encoded.view());
    if (encoded.size != want_size || decoded.length != want_size || decoded.code_point != c) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      ++failures;
    }
  }
}

// Every sequence of a lead byte and the bytes it asks for: the decoder takes
// exactly as many as there are code points of that length, each one the
// encoding of what it decodes to.
TEST(Utf8, TakesExactlyTheEncodingsOfEachLength) {
  struct Length {
    int bytes;
    uint8_t first_lead;
    uint8_t last_lead;
    int64_t characters;
  };
  const Length lengths[] = {
      {2, 0xC0, 0xDF, 0x800 - 0x80},
      {3, 0xE0, 0xEF, 0x10000 - 0x800 - 0x800},  // less the surrogates
      {4, 0xF0, 0xFF, 0x110000 - 0x10000},
  };
  for (const Length& length : lengths) {
    int64_t taken = 0;
    int failures = 0;
    std::string text(static_cast<size_t>(length.bytes), '\0');
    // The second byte takes every value; later ones every continuation byte
    // and one that is not.
    const int later_values = 65;
    int64_t combinations = 256;
    for (int i = 2; i < length.bytes; ++i) combinations *= later_values;
    for (int lead = length.first_lead; lead <= length.last_lead; ++lead) {
      for (int64_t n = 0; n < combinations; ++n) {
        text[0] = static_cast<char>(lead);
        text[1] = static_cast<char>(n % 256);
        int64_t rest = n / 256;
        for (int i = 2; i < length.bytes; ++i) {
          const int value = static_cast<int>(rest % later_values);
          text[static_cast<size_t>(i)] = static_cast<char>(value == 64 ? 0x41 : 0x80 + value);
          rest /= later_values;
        }
        const DecodedChar c = DecodeUtf8(text);
        if (c.length == 0) continue;
        ++taken;
        if (c.length != text.size() || EncodeUtf8(c.code_point).view() != text) {
          if (failures++ < 10) ADD_FAILURE() << "lead " << lead << ", combination " << n;
        }
      }
    }
    EXPECT_EQ(taken, length.characters) << length.bytes << " bytes";
  }
}

TEST(Utf8, EncodesNoSurrogateOrValuePastTheLast) {
  for (const char32_t c :
       {U'\xD800', U'\xDFFF', static_cast<char32_t>(0x110000), static_cast<char32_t>(0xFFFFFFFF)}) {
    EXPECT_EQ(EncodeUtf8(c).view(), "\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(c);
  }
  std::string out = "x";
  AppendUtf8(out, U'\u00E9');
  AppendUtf8(out, U'\U0001F600');
  EXPECT_EQ(out, "x\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace cellshow
