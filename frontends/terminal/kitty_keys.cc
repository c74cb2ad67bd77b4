#include "frontends/terminal/kitty_keys.h"

#include <optional>

#include "platform/keys.h"
#include "platform/pc_keyboard.h"

namespace cellshow::terminal {
namespace {

// Modifier bits, as sent less one. Alt (2) and the rest are not keys of the
// player's.
constexpr int kShift = 1;
constexpr int kCtrl = 4;
constexpr int kCapsLock = 64;
constexpr int kNumLock = 128;
constexpr int kKeyRelease = 3;


KittyKey Character(uint8_t byte) { return KittyKey{{byte, 0}, 1, false}; }
KittyKey Extended(uint8_t scan_code) { return KittyKey{{key::kExtended, scan_code}, 2, false}; }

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

// The keypad keys, which the protocol numbers from 57399.
KittyKey KeypadKey(int code) {
  switch (code) {
    case 57409: return Character('.');
    case 57410: return Character('/');
    case 57411: return Character('*');
    case 57412: return Character('-');
    case 57413: return Character('+');
    case 57414: return Character(key::kEnter);
    case 57415: return Character('=');
    case 57417: return Extended(scan::kLeft);
    case 57418: return Extended(scan::kRight);
    case 57419: return Extended(scan::kUp);
    case 57420: return Extended(scan::kDown);
    case 57421: return Extended(scan::kPgUp);
    case 57422: return Extended(scan::kPgDn);
    case 57423: return Extended(scan::kHome);
    case 57424: return Extended(scan::kEnd);
    case 57425: return Extended(scan::kInsert);
    case 57426: return Extended(scan::kDelete);
    default: break;
  }
  if (code >= 57399 && code <= 57408) return Character(static_cast<uint8_t>('0' + code - 57399));
  return KittyKey{};
}

// Ctrl with a key that has a control code on a PC.
KittyKey ControlKey(int code) {
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  if (code == 'c') return KittyKey{{0, 0}, 0, true};
  if (code >= 'a' && code <= 'z') return Character(static_cast<uint8_t>(code - 'a' + 1));
  switch (code) {
    case ' ': case '@': case '2': return Extended(scan::kCtrlAt);
    case '[': return Character(key::kEsc);
    case '\\': return Character(28);
    case ']': return Character(29);
    case 13: return Character(key::kCtrlEnter);
    default: return KittyKey{};
  }
}

// A key event's code and modifiers (the protocol's number less one); none
// for malformed parameters and for key releases.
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

// The PC key for a code with at most Shift and Ctrl held.
KittyKey KeyFor(int code, bool ctrl) {
  switch (code) {
    case 27: return Character(key::kEsc);
    case 13: return Character(ctrl ? key::kCtrlEnter : key::kEnter);
    case 9: return Character(key::kTab);
    case 127: case 8: return Character(key::kBackspace);
    default: break;
  }
  if (code >= 57344 && code <= 63743) return KeypadKey(code);  // private use
  if (ctrl) return ControlKey(code);
  if (code >= 0x20 && code < 0x7F) return Character(static_cast<uint8_t>(code));
  if (code >= 0x80) {
    if (const auto byte = TypedCharacterByte(static_cast<char32_t>(code))) return Character(*byte);
  }
  return KittyKey{};
}

}  // namespace

KittyKey DecodeKittyKey(std::string_view params) {
  const std::optional<KeyEvent> event = ParseKeyEvent(params);
  if (!event) return KittyKey{};
  const int modifiers = event->modifiers & ~(kCapsLock | kNumLock);
  // Alt, Super, Hyper and Meta with a key: no key the player knows, as Alt
  // with a key is not on the legacy path either.
  if ((modifiers & ~(kShift | kCtrl)) != 0) return KittyKey{};
  return KeyFor(event->code, (modifiers & kCtrl) != 0);
}

}  // namespace cellshow::terminal
