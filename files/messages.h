#pragma once
// The player's words for its error codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellshow {

// The message for a code, beginning with a blank and ending with "!"; none for
// a code without one.
std::optional<std::string_view> ErrorMessage(uint8_t code);

// The report for a code as plain text, without its colours: "(2) - File not
// found!", or "(7) -" for a code without a message.
std::string PlainReport(uint8_t code);

}  // namespace cellshow
