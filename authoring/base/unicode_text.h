#pragma once
// UTF-8 text an author wrote, brought to code page 437 bytes for the tools:
// labels and titles of a manifest, the characters of text and ANSI pictures.
// The mapping itself is the platform's (platform/cp437.h); here are what
// the tools add to it: composing accents, and messages that say where.

#include <optional>
#include <string>
#include <string_view>

namespace cellshow {

// UTF-8 text as code page 437 bytes, each character through
// UnicodeToCp437(..., Cp437Source::kAuthored). On failure returns nullopt and
// puts into *problem what went wrong and at which character (1-based).
std::optional<std::string> Utf8ToCp437(std::string_view text, std::string* problem);

// Canonical composition, as far as code page 437 needs it: the letter that a
// base letter and a combining accent make (e followed by U+0301 gives é),
// when the PC font has it; and the one character that canonically stands for
// a lone code point (U+212B ANGSTROM SIGN is Å). Together they bring text to
// its composed form (NFC) for every character the font can show.
std::optional<char32_t> ComposePair(char32_t base, char32_t mark);
char32_t CanonicalSingleton(char32_t code_point);

// A file's code page 437 bytes (a trailer's name, say) as text that shows
// each byte as its glyph: nothing in it can act on a terminal.
std::string GlyphText(std::string_view bytes);

// "U+2603" for messages.
std::string CodePointName(char32_t code_point);

}  // namespace cellshow
