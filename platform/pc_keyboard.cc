/*
 * Turns a key press into the bytes a PC program would read, by one of three independent routes. A
 * key with a fixed row is looked up by BytesOfKey, in the column of the modifier held. A character
 * key held with Ctrl or Alt splits in two: Alt goes by the key's place, Ctrl by the character
 * typed. A plain character goes to its code page byte. Nothing is kept between calls, and an empty
 * result means the press gives nothing.
 */
#include "platform/pc_keyboard.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace cellshow {
namespace {

// Stands for "no code" in both the key rows and the place table; the real codes there end at A5h,
// so FFh cannot clash.
constexpr uint8_t kNoCode = 0xFF;

// One row of the table in the header: a character code (extended false) or a
// scan code after 0, for plain, Shift, Ctrl and Alt.
struct KeyRow {
  // Set per column because a row can mix kinds: Tab is the character 09h plain but 0 0Fh with
  // Shift.
  bool extended[4];
  uint8_t code[4];
};

constexpr KeyRow Chars(uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt_scan) {
  return KeyRow{{false, false, false, true}, {plain, shift, ctrl, alt_scan}};
}
constexpr KeyRow Scans(uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt) {
  return KeyRow{{true, true, true, true}, {plain, shift, ctrl, alt}};
}

KeyRow RowOf(PcKey key) {
  switch (key) {
    case PcKey::kEsc: return Chars(key::kEsc, key::kEsc, key::kEsc, 0x01);
    case PcKey::kEnter: return Chars(key::kEnter, key::kEnter, key::kCtrlEnter, 0x1C);
    case PcKey::kTab: return KeyRow{{false, true, true, true}, {key::kTab, 0x0F, 0x94, 0xA5}};
    case PcKey::kBackspace: return Chars(key::kBackspace, key::kBackspace, 0x7F, 0x0E);
    case PcKey::kUp: return Scans(scan::kUp, scan::kUp, 0x8D, 0x98);
    case PcKey::kDown: return Scans(scan::kDown, scan::kDown, 0x91, 0xA0);
    case PcKey::kLeft: return Scans(scan::kLeft, scan::kLeft, 0x73, 0x9B);
    case PcKey::kRight: return Scans(scan::kRight, scan::kRight, 0x74, 0x9D);
    case PcKey::kHome: return Scans(scan::kHome, scan::kHome, 0x77, 0x97);
    case PcKey::kEnd: return Scans(scan::kEnd, scan::kEnd, 0x75, 0x9F);
    case PcKey::kPgUp: return Scans(scan::kPgUp, scan::kPgUp, 0x84, 0x99);
    case PcKey::kPgDn: return Scans(scan::kPgDn, scan::kPgDn, 0x76, 0xA1);
    case PcKey::kInsert: return Scans(scan::kInsert, scan::kInsert, 0x92, 0xA2);
    case PcKey::kDelete: return Scans(scan::kDelete, scan::kDelete, 0x93, 0xA3);
    case PcKey::kF11: return Scans(scan::kF11, 0x87, 0x89, 0x8B);
    case PcKey::kF12: return Scans(scan::kF12, 0x88, 0x8A, 0x8C);
    // Without its own case Break would reach the F-key sums below as n = 12.
    case PcKey::kBreak:
      return KeyRow{{true, true, true, true}, {kNoCode, kNoCode, kNoCode, kNoCode}};
    default: break;
  }
  // F1-F10: four runs of ten.
  const auto n = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(PcKey::kF1));
  // Relies on PcKey listing F1 to F10 in sequence: Ctrl-F3 has n = 2 and gives 5Eh + 2 = 60h.
  return Scans(static_cast<uint8_t>(scan::kF1 + n), static_cast<uint8_t>(0x54 + n),
               static_cast<uint8_t>(0x5E + n), static_cast<uint8_t>(0x68 + n));
}

// The scan code of each key's place, by what it types on the US layout,
// unshifted or shifted: the rows of the main block from the top. A terminal
// sends Alt with a shifted key as the shifted character.
uint8_t PlaceScanCode(char us_key) {
  struct Row {
    std::string_view unshifted;
    std::string_view shifted;
    uint8_t first;
  };
  // Both strings of a row must keep the same order, since the position found is added to first:
  // 's' and 'S' are both at 1, so either gives 1Eh + 1 = 1Fh.
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  for (const Row& row : kRows) {
    for (const std::string_view keys : {row.unshifted, row.shifted}) {
      if (const size_t at = keys.find(us_key); at != std::string_view::npos) {
        return static_cast<uint8_t>(row.first + at);
      }
    }
  }
  return kNoCode;
}

PcKeyBytes AltCharacter(char us_key) {
  // Space is in no row of PlaceScanCode, so without this test it would give nothing.
  if (us_key == ' ') return PcKeyBytes::Character(' ');
  const uint8_t place = PlaceScanCode(us_key);
  if (place == kNoCode) return {};
  // The digits row gives 78h-83h with Alt instead of its own places.
  if (place >= 0x02 && place <= 0x0D) {
    return PcKeyBytes::Extended(static_cast<uint8_t>(place + 0x76));
  }
  return PcKeyBytes::Extended(place);
}

PcKeyBytes CtrlCharacter(char32_t typed) {
  if (typed >= 'A' && typed <= 'Z') typed += 'a' - 'A';
  // Must come before the letter range, which would turn 'c' into the character 03h.
  if (typed == 'c') return PcKeyBytes::CtrlBreak();
  if (typed >= 'a' && typed <= 'z') {
    return PcKeyBytes::Character(static_cast<uint8_t>(typed - 'a' + 1));
  }
  switch (typed) {
    case ' ': return PcKeyBytes::Character(' ');
    case '[':
    case '{': return PcKeyBytes::Character(0x1B);
    case '\\':
    case '|': return PcKeyBytes::Character(0x1C);
    case ']':
    case '}': return PcKeyBytes::Character(0x1D);
    case '6':
    case '^': return PcKeyBytes::Character(0x1E);
    case '-':
    case '_': return PcKeyBytes::Character(0x1F);
    case '2':
    case '@': return PcKeyBytes::Extended(scan::kCtrlAt);
    default: return {};
  }
}

}  // namespace

PcKeyBytes BytesOfKey(PcKey key, PcModifiers modifiers) {
  if (modifiers.ctrl && modifiers.alt) return {};
  if (key == PcKey::kBreak) return modifiers.ctrl ? PcKeyBytes::CtrlBreak() : PcKeyBytes{};
  const KeyRow row = RowOf(key);
  // Ctrl or Alt outranks Shift, so Ctrl-Shift-F1 reads the Ctrl column, 5Eh.
  const int column = modifiers.alt ? 3 : modifiers.ctrl ? 2 : modifiers.shift ? 1 : 0;
  const uint8_t code = row.code[column];
  if (code == kNoCode) return {};
  return row.extended[column] ? PcKeyBytes::Extended(code) : PcKeyBytes::Character(code);
}

PcKeyBytes BytesOfModifiedCharacterKey(char us_key, char32_t typed, PcModifiers modifiers) {
  // Equal flags mean neither or both are held; past this test exactly one is.
  if (modifiers.ctrl == modifiers.alt) return {};
  // The two can differ: on a German layout the key at the US 'z' place types 'y', so Alt gives 0
  // 2Ch and Ctrl gives 19h.
  if (modifiers.alt) return AltCharacter(us_key);
  return CtrlCharacter(typed);
}

std::optional<uint8_t> TypedCharacterByte(char32_t code_point) {
  return UnicodeToCp437(code_point, Cp437Source::kTyped);
}

}  // namespace cellshow
