#include "console/screen.h"

namespace cellshow {
namespace {

// A fade gives way to Ctrl-Break: the program is ending, and a slow fade
// would hold the user up for seconds. The console then writes ^C and ends the
// program at its next key read or write, as it always does.
bool FadeInterrupted(const VirtualPc& pc) { return pc.CtrlBreakPending(); }

}  // namespace

void FillScreen(VirtualPc& pc, uint8_t character, uint8_t attribute) {
  auto& text = pc.Text();
  for (int i = 0; i < kScreenBytes; i += 2) {
    text[i] = character;
    text[i + 1] = attribute;
  }
  SetCursorPos(pc, 1, 1);
}

void ClearScreen(VirtualPc& pc) {
  pc.Note("ClearScreen");
  FillScreen(pc, 0x20, 0x07);
}

void WaitRetrace(VirtualPc& pc) { pc.WaitRetrace(); }

void HideCursor(VirtualPc& pc) {
  pc.Note("HideCursor");
  pc.SetCursorShape(kHiddenCursorShape);
}

void ShowCursor(VirtualPc& pc) {
  pc.Note("ShowCursor");
  pc.SetCursorShape(kVisibleCursorShape);
}

void DelayMs(VirtualPc& pc, uint16_t milliseconds) {
  pc.WaitMicroseconds(static_cast<uint32_t>(milliseconds) * 1000u);
}

void SetCursorPos(VirtualPc& pc, uint8_t column, uint8_t row) { pc.SetCursor(column, row); }

void SetBrightBack(VirtualPc& pc, uint8_t flag) {
  pc.Note(flag != 0 ? "SetBrightBack(on)" : "SetBrightBack(off)");
  pc.SetBrightBackground(flag != 0);
}

void ReadPalette(const VirtualPc& pc, DacPalette& palette) { palette = pc.Dac(); }

void SetPaletteLevel(VirtualPc& pc, const DacPalette& palette, uint8_t level) {
  auto& dac = pc.Dac();
  for (int i = 0; i < kDacBytes; ++i) {
    dac[i] = static_cast<uint8_t>((palette[i] * level) / 63);
  }
}

void FadeOut(VirtualPc& pc, const DacPalette& palette, uint16_t delay_ms) {
  pc.Note("FadeOut");
  for (int level = kFadeSteps - 1; level >= 0 && !FadeInterrupted(pc); --level) {
    WaitRetrace(pc);
    SetPaletteLevel(pc, palette, static_cast<uint8_t>(level));
    DelayMs(pc, delay_ms);
  }
}

void FadeIn(VirtualPc& pc, const DacPalette& palette, uint16_t delay_ms) {
  pc.Note("FadeIn");
  for (int level = 0; level < kFadeSteps && !FadeInterrupted(pc); ++level) {
    WaitRetrace(pc);
    SetPaletteLevel(pc, palette, static_cast<uint8_t>(level));
    DelayMs(pc, delay_ms);
  }
}

uint16_t CellOffset(uint16_t column, uint16_t row) {
  return static_cast<uint16_t>((row - 1) * kRowBytes + (column - 1) * 2);
}

}  // namespace cellshow
