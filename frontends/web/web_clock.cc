/*
 * Turns elapsed milliseconds into frame numbers and back, and finds the earlier of the cursor's
 * and the blinking characters' next phase turn, keeping no state between calls.
 */
#include "frontends/web/web_clock.h"

#include <cmath>

#include "pixels/blink.h"
#include "pixels/screen_picture.h"

namespace cellshow::web {
namespace {

bool AnyBlinkingCharacter(const PcState& state) {
  if (state.bright_background) return false;
  // Attribute bytes sit at the odd offsets, and their top bit means blinking here.
  for (int i = 1; i < kScreenBytes; i += 2) {
    if ((state.text[i] & 0x80) != 0) return true;
  }
  return false;
}

// Strictly later than `frame`, even on a multiple: with step 8, 7 gives 8 and 8 gives 16.
uint32_t NextMultiple(uint32_t frame, uint32_t step) { return (frame / step + 1) * step; }

}  // namespace

uint32_t FrameAt(double elapsed_ms) {
  if (elapsed_ms <= 0) return 0;
  // Wraps at 2^32, since casting a larger double would be undefined.
  return static_cast<uint32_t>(std::fmod(std::floor(elapsed_ms / kFrameMs), 4294967296.0));
}

double FrameStartMs(uint32_t frame) { return frame * kFrameMs; }

double NextRetraceMs(double elapsed_ms) {
  if (elapsed_ms < 0) return 0;
  return (std::floor(elapsed_ms / kFrameMs) + 1) * kFrameMs;
}

std::optional<uint32_t> NextLookChange(const PcState& state, uint32_t frame) {
  std::optional<uint32_t> next;
  // Both phases turn on multiples of half their period.
  if (pixels::CursorInFrame(state, 0) || pixels::CursorInFrame(state, pixels::kCursorBlinkFrames / 2)) {
    next = NextMultiple(frame, pixels::kCursorBlinkFrames / 2);
  }
  if (AnyBlinkingCharacter(state)) {
    const uint32_t blink = NextMultiple(frame, pixels::kCharacterBlinkFrames / 2);
    if (!next || blink < *next) next = blink;
  }
  return next;
}

}  // namespace cellshow::web
