#pragma once
// Code page 437 and Unicode: the glyph each of the 256 character bytes shows,
// and the way back, so authors can write labels and text pictures in UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellshow {

// The character that byte `byte` shows on the PC screen. Byte 0 gives U+0000.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte that shows `code_point`: every glyph of the table, plus the control
// characters U+0001 to U+001F and U+007F, which stand for their own bytes, and
// a few look-alike letters (such as U+03B2 for the sharp s at E1h).
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// One code point decoded from UTF-8 at the front of `text`.
struct DecodedChar {
  char32_t code_point = 0;
  size_t length = 0;  // bytes used; 0 when the bytes are not valid UTF-8
};
DecodedChar DecodeUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t code_point);

// Bytes as UTF-8 text through the glyph table.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 text as code page 437 bytes. On failure returns nullopt and puts into
// *problem what went wrong and at which character (1-based).
std::optional<std::string> Utf8ToCp437(std::string_view text, std::string* problem);

// Canonical composition, as far as code page 437 needs it: the letter that a
// base letter and a combining accent make (e followed by U+0301 gives é),
// when the PC font has it; and the one character that canonically stands for
// a lone code point (U+212B ANGSTROM SIGN is Å). Together they bring text to
// its composed form (NFC) for every character the font can show.
std::optional<char32_t> ComposePair(char32_t base, char32_t mark);
char32_t CanonicalSingleton(char32_t code_point);

// "U+2603" for messages.
std::string CodePointName(char32_t code_point);

}  // namespace cellshow
