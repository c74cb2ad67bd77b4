/*
 * Turns SDL key presses into the bytes a PC keyboard would give, splitting the work between a
 * press and the text event that may follow it. KeyDown looks first for a key without a character,
 * then for a key held with Ctrl or left Alt, and leaves the rest to Text. The two share
 * drop_text_, which makes Text discard what a handled press also typed, so events must be passed
 * in the order SDL delivers them.
 */
#include "frontends/window/sdl_keys.h"

#include <optional>
#include <string_view>

#include "platform/utf8.h"

namespace cellshow::window {
namespace {

// Gives nothing for a key left to the character paths. Keypad Enter is matched before the Num Lock
// test, so it works in either state.
std::optional<PcKey> KeyOfScancode(SDL_Scancode scancode, bool num_lock) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return PcKey::kEsc;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return PcKey::kEnter;
    case SDL_SCANCODE_TAB: return PcKey::kTab;
    case SDL_SCANCODE_BACKSPACE: return PcKey::kBackspace;
    case SDL_SCANCODE_UP: return PcKey::kUp;
    case SDL_SCANCODE_DOWN: return PcKey::kDown;
    case SDL_SCANCODE_LEFT: return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT: return PcKey::kRight;
    case SDL_SCANCODE_HOME: return PcKey::kHome;
    case SDL_SCANCODE_END: return PcKey::kEnd;
    case SDL_SCANCODE_PAGEUP: return PcKey::kPgUp;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::kPgDn;
    case SDL_SCANCODE_INSERT: return PcKey::kInsert;
    case SDL_SCANCODE_DELETE: return PcKey::kDelete;
    case SDL_SCANCODE_PAUSE: return PcKey::kBreak;
    default: break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    // Both enumerations must keep F1 to F12 consecutive: F3 lies 2 past F1 and gives kF1 + 2.
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (scancode - SDL_SCANCODE_F1));
  }
  if (num_lock) return std::nullopt;  // the keypad types digits
  // The 5 in the middle of the keypad has no cursor key and falls to the default.
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return PcKey::kUp;
    case SDL_SCANCODE_KP_2: return PcKey::kDown;
    case SDL_SCANCODE_KP_4: return PcKey::kLeft;
    case SDL_SCANCODE_KP_6: return PcKey::kRight;
    case SDL_SCANCODE_KP_7: return PcKey::kHome;
    case SDL_SCANCODE_KP_1: return PcKey::kEnd;
    case SDL_SCANCODE_KP_9: return PcKey::kPgUp;
    case SDL_SCANCODE_KP_3: return PcKey::kPgDn;
    case SDL_SCANCODE_KP_0: return PcKey::kInsert;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::kDelete;
    default: return std::nullopt;
  }
}

// What the key at this place types unshifted on the US layout.
char UsKeyOfScancode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  // SDL numbers 0 after 9, so it cannot join the range above, where the 5 key gives '1' + 4. A
  // result of 0 means no character.
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    case SDL_SCANCODE_SPACE: return ' ';
    default: return 0;
  }
}

bool IsModifier(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

// The next code point of UTF-8 text, or U+FFFD for a malformed sequence,
// which it steps over.
char32_t NextCodePoint(std::string_view& text) {
  const DecodedChar c = DecodeUtf8(text);
  if (c.length == 0) {
    text.remove_prefix(c.invalid_length);
    return U'\uFFFD';
  }
  text.remove_prefix(c.length);
  return c.code_point;
}

}  // namespace

KeyPress SdlKeyTranslator::KeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& keysym = event.keysym;
  const uint16_t mod = keysym.mod;
  PcModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  modifiers.alt = (mod & KMOD_LALT) != 0;
  KeyPress press;
  press.counts_as_press = event.repeat == 0 && !IsModifier(keysym.scancode);
  const std::optional<PcKey> key = KeyOfScancode(keysym.scancode, (mod & KMOD_NUM) != 0);
  // With Ctrl held too, Enter goes on as an ordinary key. Repeats of a held Alt+Enter are
  // swallowed without toggling again, or the window would flip back and forth.
  if (key == PcKey::kEnter && modifiers.alt && !modifiers.ctrl) {
    press.toggle_full_screen = event.repeat == 0;
    drop_text_ = true;
    return press;
  }
  if (key) {
    press.bytes = BytesOfKey(*key, modifiers);
    drop_text_ = true;
    return press;
  }
  if (modifiers.ctrl || modifiers.alt) {
    // The character the layout puts on this key, for Ctrl; SDL names
    // character keys by it.
    const char32_t typed =
        (keysym.sym & SDLK_SCANCODE_MASK) == 0 ? static_cast<char32_t>(keysym.sym) : 0;
    // On a French layout, Ctrl with the key at the US Q place passes 'q' by position and 'a' by
    // layout.
    press.bytes = BytesOfModifiedCharacterKey(UsKeyOfScancode(keysym.scancode), typed, modifiers);
    drop_text_ = true;
    return press;
  }
  // A handled press may type nothing and leave the flag set; clearing it here keeps this press's
  // own text from being lost.
  drop_text_ = false;
  return press;
}

std::vector<uint8_t> SdlKeyTranslator::Text(const char* utf8) {
  std::vector<uint8_t> bytes;
  // The flag covers one text event, so it is cleared as it is used.
  if (drop_text_) {
    drop_text_ = false;
    return bytes;
  }
  std::string_view text(utf8);
  while (!text.empty()) {
    if (const auto byte = TypedCharacterByte(NextCodePoint(text))) bytes.push_back(*byte);
  }
  return bytes;
}

}  // namespace cellshow::window
