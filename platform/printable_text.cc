#include "platform/printable_text.h"

#include <cstdint>

namespace cellshow {
namespace {

// Where a character starts: any byte but a UTF-8 continuation byte. A cut
// there splits no character that Printable would keep.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The bytes of the first `count` characters of `text`.
size_t HeadBytes(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if (StartsCharacter(text[i]) && seen++ == count) break;
  }
  return i;
}

// Where the last `count` characters of `text` start.
size_t TailStart(std::string_view text, size_t count) {
  size_t i = text.size();
  for (size_t seen = 0; i > 0 && seen < count;) {
    --i;
    if (StartsCharacter(text[i])) ++seen;
  }
  return i;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code_point = 0;
    if (lead < 0x80) {
      length = 1;
      code_point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07u;
    }
    for (size_t k = 1; length != 0 && k < length; ++k) {
      const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length > 1 && (code_point < kSmallest[length] || code_point > 0x10FFFF ||
                       (code_point >= 0xD800 && code_point <= 0xDFFF))) {
      length = 0;
    }
    const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
    if (length == 0 || control) {
      out += '?';
      i += length == 0 ? 1 : length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string QuotedText(std::string_view text) {
  size_t characters = 0;
  for (const char byte : text) characters += StartsCharacter(byte) ? 1 : 0;
  if (characters <= kMaxShownCharacters) return "'" + Printable(text) + "'";
  // The start says what the value is, the end (of a path: the file's name)
  // which one.
  constexpr size_t kTail = kMaxShownCharacters / 4;
  constexpr size_t kHead = kMaxShownCharacters - kTail - 1;
  const size_t head = HeadBytes(text, kHead);
  const size_t tail = TailStart(text, kTail);
  return "'" + Printable(text.substr(0, head)) + "\u2026" + Printable(text.substr(tail)) +
         "' (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace cellshow
