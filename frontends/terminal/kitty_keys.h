#pragma once
// Keys as the keyboard protocol's first flag ("disambiguate escape codes")
// sends them: CSI code [: alternates] [; modifiers [: event]] u, where code
// is a Unicode code point or one of the protocol's numbers for keys without
// one (the keypad's). Esc comes as CSI 27 u, Ctrl-C as CSI 99 ; 5 u. Each
// event is a key, its modifiers and the character it types, and goes
// through the PC keyboard's table (platform/pc_keyboard.h) as a window's or
// a browser's key events do.

#include <optional>
#include <string_view>

#include "platform/pc_keyboard.h"

namespace cellshow::terminal {

// The modifiers of a key sequence, from the number a terminal sends for
// them less one: Shift 1, Alt 2, Ctrl 4, the rest (Super, Hyper, Meta) 8 and
// up, Caps Lock 64 and Num Lock 128. The xterm form of the cursor and
// editing keys (CSI 1 ; 5 A) and the keyboard protocol share the bits. None
// when a modifier no PC has is held: the key is the desktop's, not ours.
std::optional<PcModifiers> ModifiersOfBits(int bits);

// Decodes the parameters of a CSI ... u key event, e.g. "27", "99;5",
// "57414;1:1", with `alt` held besides (an ESC before the sequence).
// Malformed parameters, key releases and keys the PC has not give nothing.
PcKeyBytes DecodeKittyKey(std::string_view params, bool alt = false);

}  // namespace cellshow::terminal
