#pragma once
// What a PC keyboard puts into the BIOS keyboard buffer for a key and the
// modifiers held with it, for front ends that see keys as keys (a window's
// key events, a browser's keyboard events) rather than as a terminal's bytes.
//
// A key byte is a character code, or 0 followed by a scan code (platform/
// keys.h). The codes are those of the enhanced keyboard as the BIOS gives
// them to a program reading the buffer, with the grey keys' E0h turned into
// 0, as the keypad's keys give:
//
//   key          plain   Shift   Ctrl    Alt
//   Esc          1B      1B      1B      0 01
//   Enter        0D      0D      0A      0 1C
//   Tab          09      0 0F    0 94    0 A5
//   Backspace    08      08      7F      0 0E
//   Up           0 48    0 48    0 8D    0 98
//   Down         0 50    0 50    0 91    0 A0
//   Left         0 4B    0 4B    0 73    0 9B
//   Right        0 4D    0 4D    0 74    0 9D
//   Home         0 47    0 47    0 77    0 97
//   End          0 4F    0 4F    0 75    0 9F
//   PgUp         0 49    0 49    0 84    0 99
//   PgDn         0 51    0 51    0 76    0 A1
//   Insert       0 52    0 52    0 92    0 A2
//   Delete       0 53    0 53    0 93    0 A3
//   F1-F10       0 3B-44 0 54-5D 0 5E-67 0 68-71
//   F11, F12     0 85,86 0 87,88 0 89,8A 0 8B,8C
//
// Ctrl with a letter gives 01h-1Ah, with [ \ ] 6 - the codes 1Bh-1Fh, with 2
// (or @) 0 then 03h. Alt with a letter, a digit or a punctuation key gives 0
// then the scan code of that key's place on the keyboard (Alt-A 0 1Eh, Alt-1
// 0 78h). Space stays a space with Ctrl or Alt: the BIOS gives 20h for
// Ctrl-Space, and only Ctrl-2 is the key with no character. Ctrl-C and
// Ctrl-Break are not keys: they raise the Ctrl-Break flag. Ctrl and Alt
// together give nothing here.
//
// Every front end goes through this table, the terminal too: its decoder
// (frontends/terminal/key_decoder.h) turns each sequence into the key and
// modifiers it stands for first. Where a terminal's bytes cannot tell keys
// apart the decoder takes the key a PC user most likely pressed: NUL is
// Ctrl-2 (0 03h; Ctrl-Space sends it too, but only the keyboard protocol
// tells them apart), a line feed is Enter (keypads send it), 08h and 7Fh are
// Backspace, and ESC before a printable key or a sequence is Alt.

#include <array>
#include <cstdint>
#include <optional>

namespace cellshow {

// The keys whose codes do not come from the character they type.
enum class PcKey : uint8_t {
  kEsc,
  kEnter,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBreak,  // Pause/Break: a key only with Ctrl
};

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What one key press gives: one or two key bytes, or the Ctrl-Break flag, or
// nothing at all (count 0).
struct PcKeyBytes {
  std::array<uint8_t, 2> bytes{};
  uint8_t count = 0;
  bool ctrl_break = false;

  static PcKeyBytes Character(uint8_t byte) { return PcKeyBytes{{byte, 0}, 1, false}; }
  static PcKeyBytes Extended(uint8_t scan_code) { return PcKeyBytes{{0, scan_code}, 2, false}; }
  static PcKeyBytes CtrlBreak() { return PcKeyBytes{{}, 0, true}; }
  bool empty() const { return count == 0 && !ctrl_break; }
  friend bool operator==(const PcKeyBytes&, const PcKeyBytes&) = default;
};

// A key of the table above with the modifiers held.
PcKeyBytes BytesOfKey(PcKey key, PcModifiers modifiers);

// A key that types a character, pressed with Ctrl and/or Alt. `us_key` is
// the character the key types on the US layout, which names its place on
// the keyboard ('a' for the key left of S, '1', '-', '[' …; its shifted
// character names the same place: 'A', '!', '_'): Alt gives that place's
// scan code. `typed` is the character the key types on
// the layout in use, unshifted: Ctrl goes by it, as the keyboard driver of
// that layout does. Without Ctrl or Alt, nothing (the typed character comes
// through TypedCharacterByte).
PcKeyBytes BytesOfModifiedCharacterKey(char us_key, char32_t typed, PcModifiers modifiers);

// The character byte for a character typed with no Ctrl or Alt held (Shift
// and the layout's own dead keys and AltGr already applied): printable
// ASCII as it is, the rest of Unicode as the code page 437 byte that shows
// it, where there is one. Control characters, and glyphs that the code page
// shows in place of a control byte (the smileys at 01h-1Fh, the house at
// 7Fh), give none.
std::optional<uint8_t> TypedCharacterByte(char32_t code_point);

}  // namespace cellshow
