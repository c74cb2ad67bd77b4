#pragma once
// Time in the browser page: the display's 70 frames a second counted from
// the player's start on the page's clock (milliseconds, as the browser gives
// them), and when the picture next changes by itself (the cursor's and the
// blinking characters' phases), so that a waiting player sleeps until then
// or until a key, and not a moment more often.

#include <cstdint>
#include <optional>

#include "platform/pc_state.h"

namespace cellshow::web {

inline constexpr double kFramesPerSecond = 70.0;
inline constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

// The frame shown at `elapsed_ms` after the start.
uint32_t FrameAt(double elapsed_ms);
// When frame `frame` begins, in ms after the start.
double FrameStartMs(uint32_t frame);
// The start of the next retrace after `elapsed_ms`: the beginning of the
// next frame (a wait made during a retrace waits for the next one).
double NextRetraceMs(double elapsed_ms);

// The first frame after `frame` in which the picture of `state` looks
// different although the state does not change; none when nothing on it
// blinks (the cursor hidden or off the screen, no blinking character).
std::optional<uint32_t> NextLookChange(const PcState& state, uint32_t frame);

}  // namespace cellshow::web
