#include "frontends/terminal/kitty_keys.h"

#include <cstdint>

namespace cellshow::terminal {
namespace {

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kCapsLock = 64;
constexpr int kNumLock = 128;
constexpr int kKeyRelease = 3;

// A number of at most seven digits, read from `text` at `*at`; none when
// there is no digit there.
std::optional<int> Number(std::string_view text, size_t* at) {
  int value = 0;
  size_t digits = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
    if (++digits > 7) return std::nullopt;
    value = value * 10 + (text[*at] - '0');
    ++*at;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The keypad's keys that are keys of the table, which the protocol numbers
// from 57399.
std::optional<PcKey> KeypadNamedKey(int code) {
  switch (code) {
    case 57414: return PcKey::kEnter;
    case 57417: return PcKey::kLeft;
    case 57418: return PcKey::kRight;
    case 57419: return PcKey::kUp;
    case 57420: return PcKey::kDown;
    case 57421: return PcKey::kPgUp;
    case 57422: return PcKey::kPgDn;
    case 57423: return PcKey::kHome;
    case 57424: return PcKey::kEnd;
    case 57425: return PcKey::kInsert;
    case 57426: return PcKey::kDelete;
    default: return std::nullopt;
  }
}

// The character a keypad key types (its digits and operators); 0 for none.
char KeypadCharacter(int code) {
  if (code >= 57399 && code <= 57408) return static_cast<char>('0' + code - 57399);
  switch (code) {
    case 57409: return '.';
    case 57410: return '/';
    case 57411: return '*';
    case 57412: return '-';
    case 57413: return '+';
    case 57415: return '=';
    default: return 0;
  }
}

std::optional<PcKey> NamedKey(int code) {
  switch (code) {
    case 27: return PcKey::kEsc;
    case 13: return PcKey::kEnter;
    case 9: return PcKey::kTab;
    case 127:
    case 8: return PcKey::kBackspace;
    default: return KeypadNamedKey(code);
  }
}

// A key event's code and modifier bits (the protocol's number less one);
// none for malformed parameters and for key releases.
struct KeyEvent {
  int code = 0;
  int modifiers = 0;
};

std::optional<KeyEvent> ParseKeyEvent(std::string_view params) {
  size_t at = 0;
  const std::optional<int> code = Number(params, &at);
  if (!code) return std::nullopt;
  // Alternate key codes (only with further flags) are not needed.
  while (at < params.size() && params[at] != ';') ++at;
  KeyEvent event{*code, 0};
  if (at == params.size()) return event;
  ++at;  // ';'
  if (at < params.size() && params[at] != ';' && params[at] != ':') {
    const std::optional<int> sent = Number(params, &at);
    if (!sent || *sent < 1) return std::nullopt;
    event.modifiers = *sent - 1;
  }
  if (at < params.size() && params[at] == ':') {
    ++at;
    const std::optional<int> type = Number(params, &at);
    if (type && *type == kKeyRelease) return std::nullopt;
  }
  return event;
}

PcKeyBytes CharacterKey(int code, PcModifiers modifiers) {
  if (modifiers.ctrl || modifiers.alt) {
    // The protocol sends the key's own unshifted character: it names the
    // place Alt goes by and the character Ctrl goes by.
    const char place = code < 0x80 ? static_cast<char>(code) : 0;
    return BytesOfModifiedCharacterKey(place, static_cast<char32_t>(code), modifiers);
  }
  if (code < 0x20 || code == 0x7F) return {};
  const std::optional<uint8_t> byte = TypedCharacterByte(static_cast<char32_t>(code));
  return byte ? PcKeyBytes::Character(*byte) : PcKeyBytes{};
}

}  // namespace

std::optional<PcModifiers> ModifiersOfBits(int bits) {
  bits &= ~(kCapsLock | kNumLock);
  if ((bits & ~(kShift | kAlt | kCtrl)) != 0) return std::nullopt;
  return PcModifiers{(bits & kShift) != 0, (bits & kCtrl) != 0, (bits & kAlt) != 0};
}

PcKeyBytes DecodeKittyKey(std::string_view params, bool alt) {
  const std::optional<KeyEvent> event = ParseKeyEvent(params);
  if (!event) return {};
  std::optional<PcModifiers> modifiers = ModifiersOfBits(event->modifiers);
  if (!modifiers) return {};
  modifiers->alt = modifiers->alt || alt;
  if (const std::optional<PcKey> key = NamedKey(event->code)) return BytesOfKey(*key, *modifiers);
  if (const char typed = KeypadCharacter(event->code); typed != 0) {
    // The keypad with Ctrl or Alt gives no character code of its own here.
    if (modifiers->ctrl || modifiers->alt) return {};
    return PcKeyBytes::Character(static_cast<uint8_t>(typed));
  }
  // The rest of the private use area: modifier keys alone, media keys.
  if (event->code >= 57344 && event->code <= 63743) return {};
  return CharacterKey(event->code, *modifiers);
}

}  // namespace cellshow::terminal
