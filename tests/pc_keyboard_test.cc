// Keys and modifiers to the bytes a PC keyboard puts into the buffer.

#include "platform/pc_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace cellshow {
namespace {

// The braces are filled in the order shift, ctrl, alt, so a change in the order of those fields
// would silently give the tables below other modifiers than their names say.
constexpr PcModifiers kPlain{};
constexpr PcModifiers kShift{true, false, false};
constexpr PcModifiers kCtrl{false, true, false};
constexpr PcModifiers kAlt{false, false, true};
constexpr PcModifiers kCtrlAlt{false, true, true};

// These two keep the tables short, and which one a row uses matters as much as its number:
// Ch(0x1E) is wanted for Ctrl-6, Ex(0x1E) for Alt-A.
PcKeyBytes Ch(uint8_t byte) { return PcKeyBytes::Character(byte); }
PcKeyBytes Ex(uint8_t scan_code) { return PcKeyBytes::Extended(scan_code); }

// Tests compare keys through this text, so a failure prints readable codes. Ctrl-Break is tested
// first and hides any bytes held beside it; a value with no bytes reads "nothing", so it can't be
// mistaken for an empty message.
std::string Show(const PcKeyBytes& bytes) {
  if (bytes.ctrl_break) return "Ctrl-Break";
  std::string text;
  for (int i = 0; i < bytes.count; ++i) {
    // Two hex digits, the space and the closing zero fill the four places exactly: byte 0Dh
    // becomes "0D ".
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", bytes.bytes[i]);
    text += hex;
  }
  return text.empty() ? "nothing" : text;
}

// Runs keys that type no character through BytesOfKey. Shift changes Tab but neither Enter nor Up,
// Break counts only with Ctrl, and Ctrl with Alt gives nothing for Up.
TEST(PcKeyboardTest, KeysWithModifiersGiveTheBiosCodes) {
  struct Case {
    PcKey key;
    PcModifiers modifiers;
    PcKeyBytes want;
  };
  // F1 to F10 are checked at the ends of their run: 3Bh for F1 plus 9 is 44h for F10. F11 starts
  // elsewhere, at 85h, so it has a row of its own.
  const Case cases[] = {
      {PcKey::kEnter, kPlain, Ch(0x0D)},     {PcKey::kEnter, kShift, Ch(0x0D)},
      {PcKey::kEnter, kCtrl, Ch(0x0A)},      {PcKey::kEnter, kAlt, Ex(0x1C)},
      {PcKey::kEsc, kPlain, Ch(0x1B)},       {PcKey::kEsc, kCtrl, Ch(0x1B)},
      {PcKey::kEsc, kAlt, Ex(0x01)},         {PcKey::kTab, kPlain, Ch(0x09)},
      {PcKey::kTab, kShift, Ex(0x0F)},       {PcKey::kTab, kCtrl, Ex(0x94)},
      {PcKey::kBackspace, kPlain, Ch(0x08)}, {PcKey::kBackspace, kCtrl, Ch(0x7F)},
      {PcKey::kUp, kPlain, Ex(0x48)},        {PcKey::kUp, kShift, Ex(0x48)},
      {PcKey::kUp, kCtrl, Ex(0x8D)},         {PcKey::kUp, kAlt, Ex(0x98)},
      {PcKey::kDown, kPlain, Ex(0x50)},      {PcKey::kDown, kCtrl, Ex(0x91)},
      {PcKey::kLeft, kCtrl, Ex(0x73)},       {PcKey::kRight, kCtrl, Ex(0x74)},
      {PcKey::kHome, kPlain, Ex(0x47)},      {PcKey::kHome, kCtrl, Ex(0x77)},
      {PcKey::kEnd, kPlain, Ex(0x4F)},       {PcKey::kEnd, kCtrl, Ex(0x75)},
      {PcKey::kPgUp, kPlain, Ex(0x49)},      {PcKey::kPgUp, kCtrl, Ex(0x84)},
      {PcKey::kPgDn, kPlain, Ex(0x51)},      {PcKey::kPgDn, kCtrl, Ex(0x76)},
      {PcKey::kPgDn, kAlt, Ex(0xA1)},        {PcKey::kDelete, kAlt, Ex(0xA3)},
      {PcKey::kF1, kPlain, Ex(0x3B)},        {PcKey::kF10, kPlain, Ex(0x44)},
      {PcKey::kF1, kShift, Ex(0x54)},        {PcKey::kF10, kCtrl, Ex(0x67)},
      {PcKey::kF5, kAlt, Ex(0x6C)},          {PcKey::kF11, kPlain, Ex(0x85)},
      {PcKey::kF12, kAlt, Ex(0x8C)},         {PcKey::kBreak, kCtrl, PcKeyBytes::CtrlBreak()},
      {PcKey::kBreak, kPlain, {}},           {PcKey::kUp, kCtrlAlt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(BytesOfKey(c.key, c.modifiers)), Show(c.want))
        << "key " << static_cast<int>(c.key) << " shift " << c.modifiers.shift << " ctrl "
        << c.modifiers.ctrl << " alt " << c.modifiers.alt;
  }
}

// With Ctrl, letters and brackets keep the low five bits of the typed character: 'z' is 7Ah, which
// leaves 1Ah. Ctrl-C is the exception and wants Ctrl-Break, while 6, - and 2 have codes that this
// rule wouldn't give.
TEST(PcKeyboardTest, CtrlGoesByTheTypedCharacterAndAltByThePlace) {
  struct Case {
    // The character a US keyboard has at this place, which can differ from what the user's layout
    // types there.
    char us_key;
    char32_t typed;
    PcModifiers modifiers;
    PcKeyBytes want;
  };
  // With Alt the digit row is one run in keyboard order, so 0 comes after 9: 78h for 1, 81h for 0,
  // then 82h for - and 83h for =. Without Ctrl or Alt nothing is wanted here, even for a letter.
  const Case cases[] = {
      {'a', U'a', kCtrl, Ch(0x01)},
      {'z', U'z', kCtrl, Ch(0x1A)},
      // The key where a US keyboard has Q types A on a French one.
      {'q', U'a', kCtrl, Ch(0x01)},
      {'q', U'a', kAlt, Ex(0x10)},
      {'c', U'c', kCtrl, PcKeyBytes::CtrlBreak()},
      {'[', U'[', kCtrl, Ch(0x1B)},
      {'\\', U'\\', kCtrl, Ch(0x1C)},
      {']', U']', kCtrl, Ch(0x1D)},
      {'6', U'6', kCtrl, Ch(0x1E)},
      {'-', U'-', kCtrl, Ch(0x1F)},
      {'2', U'2', kCtrl, Ex(0x03)},
      {' ', U' ', kCtrl, Ch(' ')},
      {'1', U'1', kCtrl, {}},
      {'a', U'a', kAlt, Ex(0x1E)},
      {'A', U'A', kAlt, Ex(0x1E)},
      {'m', U'm', kAlt, Ex(0x32)},
      {'p', U'p', kAlt, Ex(0x19)},
      {'1', U'1', kAlt, Ex(0x78)},
      {'0', U'0', kAlt, Ex(0x81)},
      {'-', U'-', kAlt, Ex(0x82)},
      {'=', U'=', kAlt, Ex(0x83)},
      {';', U';', kAlt, Ex(0x27)},
      {'/', U'/', kAlt, Ex(0x35)},
      {'\\', U'\\', kAlt, Ex(0x2B)},
      {' ', U' ', kAlt, Ch(' ')},
      // A shifted character names the same place (a terminal sends Alt
      // with it so).
      {'!', U'!', kAlt, Ex(0x78)},
      {'_', U'_', kAlt, Ex(0x82)},
      {'Q', U'Q', kAlt, Ex(0x10)},
      {'~', U'~', kAlt, Ex(0x29)},
      {'|', U'|', kAlt, Ex(0x2B)},
      {'?', U'?', kAlt, Ex(0x35)},
      {'a', U'a', kPlain, {}},
      {'a', U'a', kShift, {}},
      {'a', U'a', kCtrlAlt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(BytesOfModifiedCharacterKey(c.us_key, c.typed, c.modifiers)), Show(c.want))
        << "key '" << c.us_key << "' ctrl " << c.modifiers.ctrl << " alt " << c.modifiers.alt;
  }
}

// Only characters that stand for themselves get a byte. Control characters, and the pictures shown
// for control codes, must give none, or typing a smiley would arrive as 01h.
TEST(PcKeyboardTest, TypedCharactersBecomeTheirCodePageByte) {
  struct Case {
    char32_t typed;
    // Empty means that the character has no byte, which differs from a byte of zero.
    std::optional<uint8_t> want;
  };
  const Case cases[] = {
      {U' ', 0x20},
      {U'b', 'b'},
      {U'T', 'T'},
      {U'~', '~'},
      {U'\u00E9', 0x82},
      {U'\u00C7', 0x80},
      {U'\u00DF', 0xE1},
      {U'\u2591', 0xB0},
      {U'\u00A0', 0xFF},
      {U'\r', std::nullopt},
      {U'\x1B', std::nullopt},
      {U'\x7F', std::nullopt},
      {U'\u263A', std::nullopt},  // the glyph shown for 01h
      {U'\u2302', std::nullopt},  // the house, shown for 7Fh
      {U'\u20AC', std::nullopt},
      {U'\U0001F600', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedCharacterByte(c.typed), c.want)
        << "U+" << std::hex << static_cast<uint32_t>(c.typed);
  }
}

}  // namespace
}  // namespace cellshow
