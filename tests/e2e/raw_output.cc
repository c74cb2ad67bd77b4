#include "tests/e2e/raw_output.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

constexpr char kEscByte = '\x1b';
// Sent after the line break that ends the player's last picture.
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr size_t kMaxReported = 12;

const std::set<char32_t>& GlyphSet() {
  static const std::set<char32_t> glyphs = [] {
    std::set<char32_t> all = {U' '};
    for (int b = 0; b < 256; ++b) {
      if (const char32_t g = Cp437Glyph(static_cast<uint8_t>(b)); g != 0) all.insert(g);
      if (const char32_t g = Cp437Alternate(static_cast<uint8_t>(b)); g != 0) all.insert(g);
    }
    return all;
  }();
  return glyphs;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 24)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

// A number of one to three digits, as the painter writes them.
std::optional<int> Number(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string_view> Split(std::string_view params) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= params.size(); ++i) {
    if (i == params.size() || params[i] == ';') {
      fields.push_back(params.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

bool InRange(std::optional<int> value, int low, int high) {
  return value && *value >= low && *value <= high;
}

bool IsOwnCursorMove(std::string_view params) {
  if (params.empty()) return true;
  const std::vector<std::string_view> fields = Split(params);
  if (fields.size() > 2 || !InRange(Number(fields[0]), 1, kPcRows)) return false;
  return fields.size() == 1 || InRange(Number(fields[1]), 1, kPcColumns);
}

// Reset, blink on and off, and colours as 38/48;2;r;g;b or 38/48;5;n.
bool IsOwnSgr(std::string_view params) {
  const std::vector<std::string_view> fields = Split(params);
  size_t i = 0;
  while (i < fields.size()) {
    const std::optional<int> value = Number(fields[i]);
    if (!value) return false;
    if (*value == 0 || *value == 5 || *value == 25) {
      ++i;
      continue;
    }
    if (*value != 38 && *value != 48) return false;
    if (i + 1 >= fields.size()) return false;
    const std::optional<int> kind = Number(fields[i + 1]);
    const size_t components = kind == 2 ? 3 : kind == 5 ? 1 : 0;
    if (components == 0 || i + 2 + components > fields.size()) return false;
    for (size_t k = 0; k < components; ++k) {
      if (!InRange(Number(fields[i + 2 + k]), 0, 255)) return false;
    }
    i += 2 + components;
  }
  return true;
}

bool IsOwnCsi(std::string_view params, std::string_view intermediates, char final_byte) {
  if (!intermediates.empty()) return false;
  switch (final_byte) {
    case 'H':
      return IsOwnCursorMove(params);
    case 'm':
      return IsOwnSgr(params);
    case 'J':
      return params == "2";
    case 'h':
    case 'l':
      return params == "?25" || params == "?7";
    default:
      return false;
  }
}

// The length of the CSI at raw[i] ("ESC ["), or 0 when it never ends.
size_t CsiLength(std::string_view raw, size_t i, std::string_view* params,
                 std::string_view* intermediates, char* final_byte) {
  size_t j = i + 2;
  const size_t params_start = j;
  while (j < raw.size() && raw[j] >= 0x30 && raw[j] <= 0x3f) ++j;
  *params = raw.substr(params_start, j - params_start);
  const size_t intermediates_start = j;
  while (j < raw.size() && raw[j] >= 0x20 && raw[j] <= 0x2f) ++j;
  *intermediates = raw.substr(intermediates_start, j - intermediates_start);
  if (j >= raw.size() || raw[j] < 0x40 || raw[j] > 0x7e) return 0;
  *final_byte = raw[j];
  return j + 1 - i;
}

// Decodes the UTF-8 character at raw[i]; 0 length when it is not one.
size_t Utf8Length(std::string_view raw, size_t i, char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(raw[i]);
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > raw.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(raw[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3f);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return length;
}

}  // namespace

std::string ForeignOutput(std::string_view raw) {
  std::string found;
  size_t reported = 0;
  auto report = [&](size_t at, std::string_view what, std::string_view bytes) {
    if (reported++ < kMaxReported) {
      found +=
          "at " + std::to_string(at) + ": " + std::string(what) + " \"" + Printable(bytes) + "\"; ";
    }
  };
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == kEscByte) {
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        std::string_view params;
        std::string_view intermediates;
        char final_byte = 0;
        const size_t length = CsiLength(raw, i, &params, &intermediates, &final_byte);
        if (length == 0) {
          report(i, "unfinished CSI", raw.substr(i));
          break;
        }
        if (!IsOwnCsi(params, intermediates, final_byte)) {
          report(i, "CSI", raw.substr(i, length));
        }
        i += length;
        continue;
      }
      // OSC, DCS, APC, PM, SOS, charset designations, resets: none is ours.
      report(i, "ESC sequence", raw.substr(i, 8));
      ++i;
      continue;
    }
    if (c == '\r' && raw.substr(i, 2) == "\r\n") {
      const std::string_view rest = raw.substr(i + 2);
      if (rest.empty() || rest == kShowCursor) {
        i += 2;
        continue;
      }
    }
    char32_t code_point = 0;
    const size_t length = Utf8Length(raw, i, &code_point);
    if (length == 0) {
      report(i, "bytes that are not UTF-8", raw.substr(i, 4));
      ++i;
      continue;
    }
    if (code_point < 0x20 || code_point == 0x7f) {
      report(i, "C0 control", raw.substr(i, 1));
    } else if (code_point >= 0x80 && code_point <= 0x9f) {
      report(i, "C1 control", raw.substr(i, length));
    } else if (GlyphSet().count(code_point) == 0) {
      report(i, "character outside code page 437", raw.substr(i, length));
    }
    i += length;
  }
  if (reported > kMaxReported) {
    found += "and " + std::to_string(reported - kMaxReported) + " more";
  }
  return found;
}

}  // namespace cellshow::e2e
