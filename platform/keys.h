#pragma once
// The PC keyboard as a program reads it: one key byte, the character code, or
// a 0 followed by the scan code of a key that has no character.

#include <cstdint>

namespace cellshow {

namespace key {

// The byte that announces a scan code.
inline constexpr uint8_t kExtended = 0;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
// Ctrl-Enter gives a line feed.
inline constexpr uint8_t kCtrlEnter = 10;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

}  // namespace key

namespace scan {

inline constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                         kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85,
                         kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                         kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kInsert = 0x52,
                         kDelete = 0x53;
// Ctrl-2, Ctrl-@ (and a terminal's Ctrl-Space): a key with no character.
inline constexpr uint8_t kCtrlAt = 0x03;

}  // namespace scan

}  // namespace cellshow
