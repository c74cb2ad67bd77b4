#pragma once
// Blinking, counted in frames of the 70 Hz vertical retrace, as the VGA's
// attribute controller counts it: the cursor is shown for 8 frames and
// hidden for 8; blinking characters are shown for 16 and vanish for 16.
// Frame 0 begins both visible phases.

#include <cstdint>

#include "pixels/text_cells.h"

namespace cellshow::pixels {

inline constexpr uint32_t kCursorBlinkFrames = 16;
inline constexpr uint32_t kCharacterBlinkFrames = 32;

constexpr bool CursorShownInFrame(uint32_t frame) {
  return frame % kCursorBlinkFrames < kCursorBlinkFrames / 2;
}

constexpr bool BlinkingCharactersShownInFrame(uint32_t frame) {
  return frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2;
}

constexpr Bit7 Bit7InFrame(bool bright_background, uint32_t frame) {
  if (bright_background) return Bit7::kBrightBackground;
  return BlinkingCharactersShownInFrame(frame) ? Bit7::kBlinkShown : Bit7::kBlinkHidden;
}

}  // namespace cellshow::pixels
