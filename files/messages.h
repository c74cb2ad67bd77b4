#pragma once
// The player's words for its error codes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cellshow {

// The message for a code, beginning with a blank and ending with "!"; none for
// a code without one.
std::optional<std::string_view> ErrorMessage(uint8_t code);

}  // namespace cellshow
