/*
 * Keeps the PC's display state and keyboard buffer, and hands everything that takes time to the
 * Frontend. Those calls pass the PC itself, so while KeyWaiting or ReadKey is waiting, the front
 * end calls back into PushKey and RaiseCtrlBreak. The front end is held by reference and has to
 * outlive the PC.
 */
#include "platform/virtual_pc.h"

#include "platform/frontend.h"

namespace cellshow {

// Entry 20 (010100b) becomes 2Ah, 15h, 00h, which is brown. Both bits together give 3Fh, the most
// a six-bit DAC value holds.
DacPalette StandardVgaPalette() {
  DacPalette dac{};
  for (int i = 0; i < 64; ++i) {
    // EGA colour bits rgbRGB: the upper-case bit is worth 2Ah, the lower 15h.
    const int red = ((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15;
    const int green = ((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15;
    const int blue = (i & 1) * 0x2A + ((i >> 3) & 1) * 0x15;
    dac[i * 3] = static_cast<uint8_t>(red);
    dac[i * 3 + 1] = static_cast<uint8_t>(green);
    dac[i * 3 + 2] = static_cast<uint8_t>(blue);
  }
  return dac;
}

TextScreen BlankTextScreen() {
  TextScreen text{};
  for (int i = 0; i < kScreenBytes; i += 2) {
    text[i] = 0x20;
    text[i + 1] = 0x07;
  }
  return text;
}

VirtualPc::VirtualPc(Frontend& frontend) : frontend_(frontend) {}

// A bad column or row refuses the whole move; the valid half is not applied.
void VirtualPc::SetCursor(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  state_.cursor_column = column;
  state_.cursor_row = row;
}

// An out-of-range cursor goes to 1, 1 instead of staying put. Waiting keys and Ctrl-Break are
// untouched.
void VirtualPc::SetState(const PcState& state) {
  state_ = state;
  if (state_.cursor_column < 1 || state_.cursor_column > kScreenColumns ||
      state_.cursor_row < 1 || state_.cursor_row > kScreenRows) {
    state_.cursor_column = 1;
    state_.cursor_row = 1;
  }
}

bool VirtualPc::KeyWaiting() {
  frontend_.PollKeys(*this);
  return !keyboard_.empty() || ctrl_break_;
}

// Buffered bytes come before Ctrl-Break, which yields 0 once the buffer is empty. The flag is not
// cleared here, so further calls return 0 at once.
uint8_t VirtualPc::ReadKey() {
  while (keyboard_.empty() && !ctrl_break_) frontend_.WaitForKey(*this);
  if (keyboard_.empty()) return 0;
  const uint8_t byte = keyboard_.front();
  keyboard_.pop_front();
  return byte;
}

void VirtualPc::PushExtendedKey(uint8_t scan_code) {
  keyboard_.push_back(0);
  keyboard_.push_back(scan_code);
}

void VirtualPc::WaitRetrace() { frontend_.WaitRetrace(*this); }
void VirtualPc::WaitMicroseconds(uint32_t microseconds) { frontend_.Delay(*this, microseconds); }
void VirtualPc::ReleaseTimeSlice() { frontend_.ReleaseTimeSlice(*this); }
uint64_t VirtualPc::TimeOfDayMicroseconds() { return frontend_.TimeOfDayMicroseconds(); }
void VirtualPc::Present() { frontend_.Present(*this); }
void VirtualPc::Note(std::string_view step) { frontend_.Note(step); }

}  // namespace cellshow
