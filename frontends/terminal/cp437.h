#pragma once
// Code page 437, the PC text font, as Unicode: the glyph a person expects for
// every byte of a picture. The bytes below 20h and 7Fh are drawn as their
// graphic glyphs (smileys, card suits, arrows, the house), never passed on as
// control codes; 00h and FFh show as a blank.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cellshow::terminal {

// The code point shown for a byte; 00h and FFh give a space.
char32_t Cp437CodePoint(uint8_t byte);

// The same glyph encoded as UTF-8 (1 to 3 bytes), ready to send.
std::string_view Cp437Utf8(uint8_t byte);

// The byte of the upper half (80h-FFh) whose glyph is `code_point`, for
// turning a typed character such as U+00E9 into the key byte 82h. The lower
// half comes from the keyboard as plain ASCII and control bytes, so it is
// not looked up here.
std::optional<uint8_t> Cp437UpperHalfByte(char32_t code_point);

}  // namespace cellshow::terminal
