#include "pixels/look_change.h"

#include "pixels/blink.h"
#include "pixels/screen_picture.h"

namespace cellshow::pixels {
namespace {

static_assert(kCharacterBlinkFrames / 2 % (kCursorBlinkFrames / 2) == 0);

uint64_t NextMultiple(uint64_t frame, uint64_t step) { return (frame / step + 1) * step; }

}  // namespace

bool AnyBlinkingCharacter(const PcState& state) {
  if (state.bright_background) return false;
  for (int offset = 1; offset < kScreenBytes; offset += 2) {
    if ((state.text[static_cast<size_t>(offset)] & 0x80) != 0) return true;
  }
  return false;
}

std::optional<uint64_t> NextLookChange(const PcState& state, bool blinking_characters,
                                       uint64_t frame) {
  // Frame 0 shows the cursor wherever it shows at all. Both phases turn on
  // multiples of half their period, and the characters' half period is a
  // multiple of the cursor's.
  if (CursorInFrame(state, 0)) return NextMultiple(frame, kCursorBlinkFrames / 2);
  if (blinking_characters) return NextMultiple(frame, kCharacterBlinkFrames / 2);
  return std::nullopt;
}

std::optional<uint64_t> NextLookChange(const PcState& state, uint64_t frame) {
  return NextLookChange(state, AnyBlinkingCharacter(state), frame);
}

}  // namespace cellshow::pixels
