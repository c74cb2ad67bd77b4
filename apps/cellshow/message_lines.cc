/*
 * Prints a message line by line, splitting at new lines before each piece is made printable, so
 * the line breaks survive.
 */
#include "apps/cellshow/message_lines.h"

#include <string>

#include "platform/printable_text.h"

namespace cellshow::tool {

void PrintLines(std::FILE* stream, std::string_view prefix, std::string_view text) {
  const std::string shown_prefix = Printable(prefix);
  for (;;) {
    const size_t end = text.find('\n');
    const std::string line = shown_prefix + Printable(text.substr(0, end)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    // An empty text still prints one line, holding just the prefix.
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
    if (text.empty()) return;  // a message that ends its last line
  }
}

}  // namespace cellshow::tool
