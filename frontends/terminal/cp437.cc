#include "frontends/terminal/cp437.h"

#include <array>

#include "platform/cp437.h"

namespace cellshow::terminal {
namespace {

// 00h and FFh (a no-break space in the font) are both shown as a plain blank.
constexpr std::array<char16_t, 256> kCodePoints = [] {
  std::array<char16_t, 256> table = kCp437Glyphs;
  table[0x00] = u' ';
  table[0xFF] = u' ';
  return table;
}();

struct Encoded {
  std::array<char, 3> bytes{};
  uint8_t size = 0;
};

// Every glyph lies in the Basic Multilingual Plane, so three bytes suffice.
constexpr Encoded EncodeUtf8(char16_t code_point) {
  Encoded out;
  const auto cp = static_cast<uint32_t>(code_point);
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.size = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  }
  return out;
}

constexpr std::array<Encoded, 256> kEncoded = [] {
  std::array<Encoded, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = EncodeUtf8(kCodePoints[i]);
  return table;
}();

}  // namespace

char32_t Cp437CodePoint(uint8_t byte) { return kCodePoints[byte]; }

std::string_view Cp437Utf8(uint8_t byte) {
  const Encoded& glyph = kEncoded[byte];
  return std::string_view(glyph.bytes.data(), glyph.size);
}

std::optional<uint8_t> Cp437UpperHalfByte(char32_t code_point) {
  if (code_point < 0x80) return std::nullopt;
  // The font's FFh is a no-break space; the table shows it as a blank.
  if (code_point == 0xA0) return uint8_t{0xFF};
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    if (kCodePoints[static_cast<size_t>(byte)] == code_point) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace cellshow::terminal
