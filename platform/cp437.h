#pragma once
// Code page 437, the PC text font, and Unicode: the character each of the 256
// character bytes shows, and the way back. The one home of the mapping: the
// terminal's drawing, the keyboards of every front end, file names in
// reports and messages, and the authoring tools' import, export and web
// pages all read it.
//
// 01h-1Fh and 7Fh are the graphic glyphs (smileys, suits, arrows, the house)
// the font draws for the control codes, never the controls themselves. The
// font draws 00h and FFh as blank cells; what those two read as depends on
// the use (Cp437Blanks), the other 254 bytes read the same everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellshow {

// What the two blank cells of the font, 00h and FFh, read as.
enum class Cp437Blanks {
  // 00h is U+0000 and FFh U+00A0 (the font's no-break space): every byte a
  // character of its own, so text written out this way (a manifest's label,
  // an unpacked text picture) reads back byte for byte.
  kOwnCharacters,
  // 00h is a space, FFh U+00A0: text printed outside the screen (a message
  // naming a file, a web page), where a NUL would be a control character
  // that shows nothing or cuts the text short.
  kPrintable,
  // Both are plain spaces: cells on a terminal, where the renderer treats
  // 00h, 20h and FFh as one blank and fills cells by erasing, which leaves
  // spaces; a cell must read as what an erased one shows.
  kSpaces,
};

// The character `byte` shows.
char32_t Cp437ToUnicode(uint8_t byte, Cp437Blanks blanks);

// The same character as UTF-8 (1 to 3 bytes), ready to send; the view stays
// valid for the whole run.
std::string_view Cp437GlyphUtf8(uint8_t byte, Cp437Blanks blanks);

// Bytes as UTF-8 text, each byte its character.
std::string Cp437ToUtf8(std::string_view bytes, Cp437Blanks blanks);

// Which characters stand for a byte on the way back from Unicode.
enum class Cp437Source {
  // A typed character: only those of 20h-7Eh and of the upper half
  // 80h-FFh (U+00A0 for FFh). The keyboard gives the control bytes as
  // control keys, and the lower half's graphic glyphs are on no key.
  kTyped,
  // Text written for the PC screen (a label, a text picture): every glyph
  // (U+0000 for 00h, U+00A0 for FFh), the control characters U+0001-U+001F
  // and U+007F for their own bytes, and a few look-alike letters often typed
  // for a glyph (such as U+03B2 for the sharp s at E1h).
  kAuthored,
};

// The byte that shows `code_point`; nullopt when none does.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point, Cp437Source source);

}  // namespace cellshow
