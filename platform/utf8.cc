#include "platform/utf8.h"

namespace cellshow {
namespace {

// What a lead byte asks of the bytes after it: how many follow, and the
// range the first of them must lie in. The narrower ranges after E0h, EDh,
// F0h and F4h are what keeps out overlong forms, surrogates and values past
// U+10FFFF; every later byte is a plain continuation byte, 80h-BFh.
struct LeadRule {
  uint8_t following = 0;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
  uint8_t value_bits = 0;
};

// following is 0 for a byte that cannot start a sequence of several: a
// continuation byte, C0h and C1h (only ever overlong), F5h-FFh.
constexpr LeadRule RuleOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF, 0x1F};
  if (lead == 0xE0) return {2, 0xA0, 0xBF, 0x0F};
  if (lead == 0xED) return {2, 0x80, 0x9F, 0x0F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF, 0x0F};
  if (lead == 0xF0) return {3, 0x90, 0xBF, 0x07};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF, 0x07};
  if (lead == 0xF4) return {3, 0x80, 0x8F, 0x07};
  return {};
}

DecodedChar Broken(size_t bytes, bool truncated) {
  DecodedChar out;
  out.invalid_length = bytes;
  out.truncated = truncated;
  return out;
}

}  // namespace

DecodedChar DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {lead, 1, 0, false};
  const LeadRule rule = RuleOf(lead);
  if (rule.following == 0) return Broken(1, false);
  char32_t value = lead & rule.value_bits;
  for (size_t i = 1; i <= rule.following; ++i) {
    if (i >= text.size()) return Broken(i, true);
    const auto next = static_cast<uint8_t>(text[i]);
    const uint8_t low = i == 1 ? rule.second_low : 0x80;
    const uint8_t high = i == 1 ? rule.second_high : 0xBF;
    if (next < low || next > high) return Broken(i, false);
    value = value << 6 | (next & 0x3F);
  }
  return {value, size_t{rule.following} + 1, 0, false};
}

void AppendUtf8(std::string& out, char32_t code_point) {
  out.append(EncodeUtf8(code_point).view());
}

}  // namespace cellshow
