#pragma once
// The colour-code writer: text at the cursor with in-line codes of "|" and two
// letters.
//   |0d |1d   CurrentAttr := d (0-9) or 10 + d (0-5)
//   |Bh       CurrentAttr += 16 x h (h hexadecimal, carries into bit 7)
//   |CL       clear the screen          |NL  line break
//   |RB |RF   random background / foreground from Random(15)
//   |RC       CurrentAttr := Random(255)
//   |XYccrr   cursor to column cc, row rr (00 or a field that does not
//             convert keeps that coordinate)
// Anything else after a "|" is echoed, upper-cased. CurrentAttr is back at the
// caller's value when a text with codes ends.

#include <cstdint>
#include <string>
#include <string_view>

namespace cellshow {

class Console;

void WriteCoded(Console& console, std::string_view text);
void WriteCodedLn(Console& console, std::string_view text);
void NewLine(Console& console);

std::string IntToStr(int32_t value);
// The low 8 bits of a signed number in decimal or $hexadecimal after optional
// leading blanks and sign; 0 when the whole text is not such a number.
uint8_t StrToByte(std::string_view text);

}  // namespace cellshow
