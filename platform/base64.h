#pragma once
// Base64 (RFC 4648, with '=' padding): the inlined files of a web page, the
// embedded font of an HTML render, the images sent to a terminal.

#include <cstdint>
#include <string>
#include <vector>

namespace cellshow {

std::string Base64(const std::vector<uint8_t>& bytes);

}  // namespace cellshow
