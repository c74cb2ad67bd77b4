#pragma once
// UTF-8, both ways, for every part of the program: the one decoder, which
// takes only well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF), and the one encoder. What to do with bytes that are not
// UTF-8 differs between callers (a tool stops with the line and column, a
// key is dropped, a name shows "?"); each decides from what the decoder
// tells it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellshow {

// The character at the front of some text.
struct DecodedChar {
  char32_t code_point = 0;
  // Bytes of the character; 0 when the text is empty or does not start with
  // a well-formed character.
  size_t length = 0;
  // When length is 0 and the text is not empty: how many bytes make up the
  // broken start (at least 1), so that a caller that goes on can step over
  // it. The byte that breaks a sequence is never counted, as it may start
  // the next character.
  size_t invalid_length = 0;
  // When length is 0: the text ends inside a character that was well formed
  // so far, and more bytes could complete it.
  bool truncated = false;
};

DecodedChar DecodeUtf8(std::string_view text);

// A code point as UTF-8, 1 to 4 bytes.
struct EncodedChar {
  std::array<char, 4> bytes{};
  uint8_t size = 0;

  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// Constant-evaluable, so that tables of glyphs can be encoded at build time.
// A surrogate or a value past U+10FFFF is no character: it gives U+FFFD.
constexpr EncodedChar EncodeUtf8(char32_t code_point) {
  const auto cp = static_cast<uint32_t>(code_point);
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return EncodeUtf8(U'\uFFFD');
  EncodedChar out;
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.size = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else if (cp < 0x10000) {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  } else {
    out.bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 4;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace cellshow
