#pragma once
// Screen and palette services: the thin layer between the player and the
// colour text display.
//
// PC operations they stand for:
//   HideCursor     INT 10h AX=0100h CX=2607h (bit 5 of CH: cursor off)
//   ShowCursor     INT 10h AX=0100h CX=0506h (scan lines 5 to 6)
//   SetCursorPos   INT 10h AH=02h BH=00h DH=row-1 DL=column-1
//   SetBrightBack  INT 10h AX=1003h BL=00h (flag on: intensity) / 01h (blink)
//   DelayMs        INT 15h AH=86h CX:DX = ms x 1000 microseconds
//   WaitRetrace    port 3DAh bit 3: wait for 0, then for 1
//   ReadPalette    port 3C7h index 0, then 768 reads of 3C9h
//   SetPaletteLevel port 3C8h index 0, then 768 writes of
//                  (component x level) div 63

#include <cstdint>

#include "platform/virtual_pc.h"

namespace cellshow {

inline constexpr uint16_t kHiddenCursorShape = 0x2607;
inline constexpr uint16_t kVisibleCursorShape = 0x0506;
inline constexpr int kFadeSteps = 64;

// Every cell `character` in `attribute` (in the order the screen holds
// them), and the cursor home.
void FillScreen(VirtualPc& pc, uint8_t character, uint8_t attribute);
void ClearScreen(VirtualPc& pc);
void WaitRetrace(VirtualPc& pc);
void HideCursor(VirtualPc& pc);
void ShowCursor(VirtualPc& pc);
void DelayMs(VirtualPc& pc, uint16_t milliseconds);
// A position off the screen leaves the cursor where it is.
void SetCursorPos(VirtualPc& pc, uint8_t column, uint8_t row);
void SetBrightBack(VirtualPc& pc, uint8_t flag);
void ReadPalette(const VirtualPc& pc, DacPalette& palette);
void SetPaletteLevel(VirtualPc& pc, const DacPalette& palette, uint8_t level);
void FadeOut(VirtualPc& pc, const DacPalette& palette, uint16_t delay_ms);
void FadeIn(VirtualPc& pc, const DacPalette& palette, uint16_t delay_ms);
// Byte offset of a 1-based cell in the text screen, in 16-bit arithmetic.
uint16_t CellOffset(uint16_t column, uint16_t row);

}  // namespace cellshow
