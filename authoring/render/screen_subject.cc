/*
 * Copies the screen's cells and settings into a subject of its own, so later changes to the state
 * do not reach a rendering.
 */
#include <utility>
#include <vector>

#include "authoring/render/render.h"

namespace cellshow {

RenderSubject ScreenSubject(const PcState& state, std::string title) {
  RenderSubject subject;
  subject.rows = std::make_unique<MemoryRows>(
      std::vector<uint8_t>(state.text.begin(), state.text.end()));
  subject.dac = state.dac;
  subject.bright_background = state.bright_background;
  if (!state.CursorHidden()) {
    // Positions stay 1-based here: CursorOnRow takes 1 off each, so column 80 becomes cell 79.
    subject.cursor = ScreenCursor{state.cursor_column, state.cursor_row, state.cursor_shape};
  }
  subject.title = std::move(title);
  return subject;
}

}  // namespace cellshow
