#pragma once
// ASCII case folding, the one home. File extensions, key names, manifest
// stems and terminal names are compared without case; only A-Z fold, so
// the result never depends on the C library's locale and bytes of other
// characters pass unchanged.

#include <string>
#include <string_view>

namespace cellshow {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr char32_t AsciiLower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace cellshow
