#pragma once
// Text from outside (a path, a name or key from a manifest) as it may be
// printed to a terminal: nothing in it can act on the terminal as a control
// sequence (set its title, clear it, move its cursor), and a value longer
// than a line does not flood it.

#include <cstddef>
#include <string>
#include <string_view>

namespace cellshow {

// UTF-8 kept; every control character (C0, DEL, C1) and every byte that is
// not UTF-8 shown as "?". The result passes through unchanged.
std::string Printable(std::string_view text);

// Longer than this many characters, a value is cut.
inline constexpr size_t kMaxShownCharacters = 80;

// The value in single quotes, printable; a longer one cut to its start and
// its end, with its length told: 'aaaa…aaaa' (104857600 bytes).
std::string QuotedText(std::string_view text);

}  // namespace cellshow
