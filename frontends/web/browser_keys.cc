/*
 * Translates browser key events into PC key bytes, and packs those bytes or a pointer event into
 * one 32-bit number and back. PcKeyOfBrowserKey tries named keys first, then characters with Ctrl
 * or Alt, then plain typed characters; a key that fits none gives an empty result. Each pack
 * function and its unpack partner must agree on the bit layout. A reader of the mixed stream has
 * to try UnpackPointerEvent first, because UnpackKeyBytes does not look at the pointer bit.
 */
#include "frontends/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace cellshow::web {
namespace {

// The array size must equal the number of rows: a larger one would leave entries with empty names,
// which an empty key name would match.
constexpr std::array<std::pair<std::string_view, PcKey>, 27> kNamedKeys = {{
    {"Escape", PcKey::kEsc},     {"Enter", PcKey::kEnter},       {"Tab", PcKey::kTab},
    {"Backspace", PcKey::kBackspace}, {"ArrowUp", PcKey::kUp},   {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft}, {"ArrowRight", PcKey::kRight},  {"Home", PcKey::kHome},
    {"End", PcKey::kEnd},        {"PageUp", PcKey::kPgUp},       {"PageDown", PcKey::kPgDn},
    {"Insert", PcKey::kInsert},  {"Delete", PcKey::kDelete},     {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},          {"F3", PcKey::kF3},             {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},          {"F6", PcKey::kF6},             {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},          {"F9", PcKey::kF9},             {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},        {"F12", PcKey::kF12},           {"Pause", PcKey::kBreak},
}};

// The one code point of a key name that types a character; none for names
// of several (a named key) or for broken UTF-8.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  const DecodedChar c = DecodeUtf8(text);
  // "Shift" decodes to S with length 1 out of 5, so it is not taken for a typed letter.
  if (c.length == 0 || c.length != text.size()) return std::nullopt;
  return c.code_point;
}

// The key's place on a US keyboard from the event's code ("KeyA", "Digit1",
// "Minus" …), which Alt goes by.
char UsKeyOfCode(std::string_view code) {
  // The length is tested first, so code[3] exists when it is read; "KeyQ" gives q.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  constexpr std::array<std::pair<std::string_view, char>, 12> kPunctuation = {{
      {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'},
      {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},
      {"Comma", ','}, {"Period", '.'}, {"Slash", '/'}, {"Space", ' '},
  }};
  for (const auto& [name, c] : kPunctuation) {
    if (code == name) return c;
  }
  return 0;
}

}  // namespace

PcKeyBytes PcKeyOfBrowserKey(std::string_view key, std::string_view code,
                             const BrowserModifiers& modifiers) {
  // Tested before anything else, so that Command-C does not reach the player as a typed c.
  if (modifiers.meta) return {};
  const PcModifiers pc{modifiers.shift, modifiers.ctrl, modifiers.alt};
  for (const auto& [name, pc_key] : kNamedKeys) {
    if (key == name) return BytesOfKey(pc_key, pc);
  }
  // Ctrl-Break arrives as Cancel in some browsers.
  if (key == "Cancel") return BytesOfKey(PcKey::kBreak, PcModifiers{false, true, false});
  const std::optional<char32_t> typed = SingleCodePoint(key);
  if (!typed) return {};
  // Ctrl and Alt together are AltGr on most layouts: the character it typed.
  if (modifiers.ctrl != modifiers.alt) {
    // The physical key is used because Alt may change the character: Option-A on a Mac can arrive
    // as å, while its code is still "KeyA".
    char us_key = UsKeyOfCode(code);
    // When the code names no known key, the typed character stands in, but only if it is ASCII and
    // so fits a char; otherwise us_key stays 0.
    if (us_key == 0 && *typed < 0x80) us_key = static_cast<char>(AsciiLower(*typed));
    return BytesOfModifiedCharacterKey(us_key, AsciiLower(*typed), pc);
  }
  const std::optional<uint8_t> byte = TypedCharacterByte(*typed);
  return byte ? PcKeyBytes::Character(*byte) : PcKeyBytes{};
}

// PcKeyOfBrowserKey makes no exception for this combination, so a caller has to test for it first.
// Shift is not looked at.
bool IsFullScreenToggle(std::string_view key, const BrowserModifiers& modifiers) {
  return key == "Enter" && modifiers.alt && !modifiers.ctrl && !modifiers.meta;
}

// Two bytes 00h and 48h without Ctrl-Break pack to 00480002h. Nothing reaches bit 30, which marks
// pointer events.
uint32_t PackKeyBytes(const PcKeyBytes& key) {
  return uint32_t{key.count} | (key.ctrl_break ? 4u : 0u) | (uint32_t{key.bytes[0]} << 8) |
         (uint32_t{key.bytes[1]} << 16);
}

PcKeyBytes UnpackKeyBytes(uint32_t packed) {
  PcKeyBytes key;
  // Two bits can say 3, but a key has at most two bytes.
  key.count = static_cast<uint8_t>(std::min<uint32_t>(packed & 3, 2));
  key.ctrl_break = (packed & 4) != 0;
  key.bytes = {static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16)};
  return key;
}

namespace {
constexpr uint32_t kPointerBit = 1u << 30;
}  // namespace

// Column and steps share one byte, and the action tells the reader which it is. Positions outside
// the screen move to its nearest edge, counted from 0. PointerKeys::kMaxScrollKeys must fit a
// signed byte.
uint32_t PackPointerEvent(const PointerEvent& event) {
  const int first = event.action == PointerAction::kScroll
                        ? std::clamp(event.steps, -PointerKeys::kMaxScrollKeys,
                                     PointerKeys::kMaxScrollKeys)
                        : std::clamp(event.column, 0, kScreenColumns - 1);
  const int row = std::clamp(event.row, 0, kScreenRows - 1);
  // The narrowing casts keep a negative step count inside its byte: -1 becomes FFh in bits 8-15
  // instead of setting the row and flag bits above.
  return kPointerBit | static_cast<uint32_t>(event.action) | (event.paged ? 4u : 0u) |
         (static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(first))) << 8) |
         (static_cast<uint32_t>(row) << 16);
}

std::optional<PointerEvent> UnpackPointerEvent(uint32_t packed) {
  if ((packed & kPointerBit) == 0) return std::nullopt;
  const uint32_t action = packed & 3;
  if (action > static_cast<uint32_t>(PointerAction::kScroll)) return std::nullopt;
  const int first = static_cast<uint8_t>(packed >> 8);
  const int row = static_cast<uint8_t>(packed >> 16);
  switch (static_cast<PointerAction>(action)) {
    case PointerAction::kPress: return PointerEvent::Press(first, row);
    case PointerAction::kCancel: return PointerEvent::Cancel();
    case PointerAction::kScroll:
      // Reads the byte as signed again, so FFh gives -1 step.
      return PointerEvent::Scroll(static_cast<int8_t>(static_cast<uint8_t>(first)),
                                  (packed & 4) != 0);
  }
  return std::nullopt;
}

}  // namespace cellshow::web
