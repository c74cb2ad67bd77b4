#pragma once
// How many colours the terminal type says it has: the "colors" number of
// TERM's compiled terminfo entry, read from the entry's file where the
// terminal library would find it. For a terminal that answers none of the
// start-up queries this is all there is to go by: GNU screen, say, whose
// TERM of "screen" declares 8 colours and which turns 256-colour codes into
// its host's 8 or 16.
//
// The compiled format: a header of six little-endian 16-bit numbers (magic
// 0432 octal, or 01036 where the numbers that follow are 32-bit; the sizes
// of the names, the booleans, the numbers, the strings and the string
// table), the names, one byte per boolean, a byte to reach an even offset,
// then the numbers, of which "colors" is the 14th; a negative number is
// absent.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow::terminal {

// The "colors" number of one compiled entry; none when the entry is not in
// the format, is cut short, or declares no colours.
std::optional<int> ColoursInTerminfoEntry(std::span<const uint8_t> entry);

// Where entries are looked for, from the environment, in the terminal
// library's order: $TERMINFO, ~/.terminfo, each folder of $TERMINFO_DIRS
// (an empty one standing for the system's), then the system's folders.
struct TerminfoPlaces {
  std::optional<std::string> terminfo;       // TERMINFO
  std::optional<std::string> home;           // HOME
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS
};
std::vector<std::string> TerminfoFolders(const TerminfoPlaces& places);

// The "colors" number of `term`'s entry, from the first folder that holds
// one (as folder/x/term or folder/78/term, x being term's first letter).
// None for a name that could leave the folder (one with '/', or "." or
// "..") or is empty, and where no entry is found or it declares none.
std::optional<int> TerminfoColours(std::string_view term, const std::vector<std::string>& folders);

}  // namespace cellshow::terminal
