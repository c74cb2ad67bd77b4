#pragma once
// Keys as the keyboard protocol's first flag ("disambiguate escape codes")
// sends them: CSI code [: alternates] [; modifiers [: event]] u, where code
// is a Unicode code point or one of the protocol's numbers for keys without
// one (the keypad's). Esc comes as CSI 27 u, Ctrl-C as CSI 99 ; 5 u. The
// PC key bytes for such a key: a character code, or 0 and a scan code.

#include <cstdint>
#include <string_view>

namespace cellshow::terminal {

struct KittyKey {
  // Up to two bytes: one character code, or 0 then a scan code.
  uint8_t bytes[2] = {0, 0};
  int count = 0;  // 0: no key the player knows (or a key release)
  bool ctrl_break = false;
};

// Decodes the parameters of a CSI ... u key event, e.g. "27", "99;5",
// "57414;1:1". Malformed parameters give no key.
KittyKey DecodeKittyKey(std::string_view params);

}  // namespace cellshow::terminal
