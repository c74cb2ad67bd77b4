#include "platform/printable_text.h"

#include <cstdint>

#include "platform/utf8.h"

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
  while (!text.empty()) {
    const DecodedChar c = DecodeUtf8(text);
    const bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F);
    if (c.length == 0 || control) {
      out += '?';
      text.remove_prefix(c.length == 0 ? 1 : c.length);
    } else {
      out.append(text.substr(0, c.length));
      text.remove_prefix(c.length);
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
