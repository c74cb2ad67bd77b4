#pragma once
// Every message of the tool reaches the terminal through here: a name in it
// (from a manifest, a file's trailer, the command line) is shown in its
// printable form, so that no message can set the terminal's title, clear it
// or move its cursor. Names built into messages are quoted and cut where
// they are put in (QuotedText); this is the one place for the rest.

#include <cstdio>
#include <string_view>

namespace cellshow::tool {

// Each line of `text` (a message may hold several) printed after `prefix`,
// both made printable, each ending with a new line.
void PrintLines(std::FILE* stream, std::string_view prefix, std::string_view text);

}  // namespace cellshow::tool
