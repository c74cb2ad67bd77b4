#pragma once
// The PC as the player sees it, held in memory: the colour text screen, the
// cursor, the blink / bright-background mode, the VGA DAC, the keyboard buffer
// and the Ctrl-Break flag. Time and the world outside go through a Frontend.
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
//   keyboard      key bytes: a character code, or 0 followed by a scan code.

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace cellshow {

class Frontend;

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

// The standard VGA palette after a text-mode set: the 64 EGA colours in entries
// 0-63 (each component from the two EGA bits: 00h, 15h, 2Ah, 3Fh), brown at
// entry 20, and the rest as the mode set leaves them.
DacPalette StandardVgaPalette();

class VirtualPc {
 public:
  explicit VirtualPc(Frontend& frontend);
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  Frontend& frontend() { return frontend_; }

  // The text screen, exactly as the colour text buffer: picture reads go
  // straight into it.
  TextScreen& Text() { return text_; }
  const TextScreen& Text() const { return text_; }
  uint8_t CharAt(int column, int row) const { return text_[Offset(column, row)]; }
  uint8_t AttrAt(int column, int row) const { return text_[Offset(column, row) + 1]; }

  // Cursor position, 1-based; values outside the screen are refused.
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  void SetCursor(int column, int row);
  uint16_t CursorShape() const { return cursor_shape_; }
  void SetCursorShape(uint16_t shape) { cursor_shape_ = shape; }
  bool CursorHidden() const { return (cursor_shape_ & 0x2000) != 0; }

  // True: attribute bit 7 gives a bright background; false: it blinks.
  bool BrightBackground() const { return bright_background_; }
  void SetBrightBackground(bool on) { bright_background_ = on; }

  DacPalette& Dac() { return dac_; }
  const DacPalette& Dac() const { return dac_; }

  // Keyboard. KeyWaiting polls the front end first; ReadKey waits for a byte.
  bool KeyWaiting();
  uint8_t ReadKey();
  void PushKey(uint8_t byte) { keyboard_.push_back(byte); }
  void PushExtendedKey(uint8_t scan_code);
  bool KeyBufferEmpty() const { return keyboard_.empty(); }
  void ClearKeyboard() { keyboard_.clear(); }
  void RaiseCtrlBreak() { ctrl_break_ = true; }
  bool CtrlBreakPending() const { return ctrl_break_; }

  // Time.
  void WaitRetrace();
  void WaitMicroseconds(uint32_t microseconds);
  void ReleaseTimeSlice();
  uint64_t TimeOfDayMicroseconds();

  void Present();
  void Note(std::string_view step);

 private:
  static int Offset(int column, int row) { return (row - 1) * kRowBytes + (column - 1) * 2; }

  Frontend& frontend_;
  TextScreen text_{};
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  uint16_t cursor_shape_ = kDefaultCursorShape;
  bool bright_background_ = false;
  DacPalette dac_{};
  std::deque<uint8_t> keyboard_;
  bool ctrl_break_ = false;
};

}  // namespace cellshow
