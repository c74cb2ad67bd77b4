#pragma once
// What a front end shows of the PC: the colour text buffer, the DAC, the
// cursor with its shape, and whether attribute bit 7 blinks or brightens the
// background. One value, taken from the VirtualPc in one call, so that a front
// end never copies fields by hand and a field added here reaches every one.
//
// Colour text mode reference, as the player relies on it:
//   text buffer   25 rows x 80 cells, row by row; a cell is a character byte
//                 (code page 437) then an attribute byte: bits 0-3 foreground,
//                 4-6 background, 7 blink or bright background.
//   cursor shape  INT 10h AH=01h, CH = start line (bit 5 set: cursor off),
//                 CL = end line. Colour text mode starts at 0607h.
//   mode 1003h    BL=00h bit 7 is background intensity, BL=01h it blinks.
//   DAC           256 entries x R,G,B of 6 bits. The attribute controller maps
//                 text colour c to DAC entry kTextColourDacIndex[c].

#include <array>
#include <cstdint>

namespace cellshow {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kRowBytes = 160;
inline constexpr int kScreenBytes = 4000;
inline constexpr int kDacEntries = 256;
inline constexpr int kDacBytes = 768;

using TextScreen = std::array<uint8_t, kScreenBytes>;
using DacPalette = std::array<uint8_t, kDacBytes>;

// Attribute controller: the 16 text colours shown through DAC entries.
inline constexpr std::array<uint8_t, 16> kTextColourDacIndex = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

inline constexpr uint16_t kDefaultCursorShape = 0x0607;
inline constexpr uint16_t kCursorOffBit = 0x2000;

// The standard VGA palette after a text-mode set: the 64 EGA colours in entries
// 0-63 (each component from the two EGA bits: 00h, 15h, 2Ah, 3Fh), brown at
// entry 20, and the rest as the mode set leaves them.
DacPalette StandardVgaPalette();

// A DOS prompt's screen: blanks in light grey on black.
TextScreen BlankTextScreen();

struct PcState {
  TextScreen text = BlankTextScreen();
  DacPalette dac = StandardVgaPalette();
  int cursor_column = 1;  // 1-based
  int cursor_row = 1;     // 1-based
  uint16_t cursor_shape = kDefaultCursorShape;
  bool bright_background = false;

  bool CursorHidden() const { return (cursor_shape & kCursorOffBit) != 0; }
  uint8_t CharAt(int column, int row) const { return text[Offset(column, row)]; }
  uint8_t AttrAt(int column, int row) const { return text[Offset(column, row) + 1]; }
  static int Offset(int column, int row) { return (row - 1) * kRowBytes + (column - 1) * 2; }

  bool operator==(const PcState&) const = default;
};

}  // namespace cellshow
