#pragma once
// The PC as the player sees it, held in memory: the colour text screen, the
// cursor, the blink / bright-background mode, the VGA DAC, the keyboard buffer
// and the Ctrl-Break flag. Time and the world outside go through a Frontend.
//
// The display part of the machine is one PcState value (platform/pc_state.h).
//
// Keyboard: key bytes are a character code, or 0 followed by a scan code.

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/pc_state.h"

namespace cellshow {

class Frontend;

class VirtualPc {
 public:
  explicit VirtualPc(Frontend& frontend);
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  Frontend& frontend() { return frontend_; }

  // The text screen, exactly as the colour text buffer: picture reads go
  // straight into it.
  TextScreen& Text() { return state_.text; }
  const TextScreen& Text() const { return state_.text; }
  uint8_t CharAt(int column, int row) const { return state_.CharAt(column, row); }
  uint8_t AttrAt(int column, int row) const { return state_.AttrAt(column, row); }

  // Cursor position, 1-based; values outside the screen are refused.
  int CursorColumn() const { return state_.cursor_column; }
  int CursorRow() const { return state_.cursor_row; }
  void SetCursor(int column, int row);
  uint16_t CursorShape() const { return state_.cursor_shape; }
  void SetCursorShape(uint16_t shape) { state_.cursor_shape = shape; }
  bool CursorHidden() const { return state_.CursorHidden(); }

  // True: attribute bit 7 gives a bright background; false: it blinks.
  bool BrightBackground() const { return state_.bright_background; }
  void SetBrightBackground(bool on) { state_.bright_background = on; }

  DacPalette& Dac() { return state_.dac; }
  const DacPalette& Dac() const { return state_.dac; }

  // Everything a front end shows, in one value.
  const PcState& State() const { return state_; }
  // Puts the display back to a recorded state (benchmarks replay frames).
  void SetState(const PcState& state);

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
  Frontend& frontend_;
  PcState state_;
  std::deque<uint8_t> keyboard_;
  bool ctrl_break_ = false;
};

}  // namespace cellshow
