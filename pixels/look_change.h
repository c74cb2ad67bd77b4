#pragma once
// When the picture of a PcState that stays the same next looks different by
// itself: the cursor's phase turns every 8 frames, blinking characters'
// every 16 (pixels/blink.h). A front end that has drawn a state sleeps until
// then, or until something else happens, and not a moment more often.

#include <cstdint>
#include <optional>

#include "platform/pc_state.h"

namespace cellshow::pixels {

// Whether some cell of the screen blinks: bit 7 of an attribute set while
// it means blink rather than a bright background.
bool AnyBlinkingCharacter(const PcState& state);

// The first frame after `frame` in which the picture of `state` differs from
// that of `frame`'s; none when nothing on it blinks (the cursor hidden or off
// the screen, no blinking character). `blinking_characters` is
// AnyBlinkingCharacter(state), for a caller that keeps it between calls.
std::optional<uint64_t> NextLookChange(const PcState& state, bool blinking_characters,
                                       uint64_t frame);
std::optional<uint64_t> NextLookChange(const PcState& state, uint64_t frame);

}  // namespace cellshow::pixels
