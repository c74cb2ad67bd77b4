/*
 * Writes text into a PC text screen as a teletype would, moving the cursor and scrolling at the
 * bottom. Each character replaces only the cell's character byte, so the colours already there
 * stay.
 */
#include "frontends/window/teletype.h"

#include <algorithm>
#include <cstring>

namespace cellshow::window {
namespace {

// Keeps the column. On the last row the text moves up instead of the cursor, and the new blank row
// takes the attribute of the cursor's cell.
void LineFeed(PcState& state) {
  if (state.cursor_row < kScreenRows) {
    ++state.cursor_row;
    return;
  }
  const uint8_t attribute = state.AttrAt(state.cursor_column, state.cursor_row);
  std::memmove(state.text.data(), state.text.data() + kRowBytes, kScreenBytes - kRowBytes);
  for (int offset = kScreenBytes - kRowBytes; offset < kScreenBytes; offset += 2) {
    state.text[static_cast<size_t>(offset)] = ' ';
    state.text[static_cast<size_t>(offset) + 1] = attribute;
  }
}

}  // namespace

void WriteTeletype(PcState& state, std::string_view text) {
  // A cursor that the player left off the screen starts from its nearest cell.
  state.cursor_column = std::clamp(state.cursor_column, 1, kScreenColumns);
  state.cursor_row = std::clamp(state.cursor_row, 1, kScreenRows);
  for (const char c : text) {
    switch (c) {
      case '\r': state.cursor_column = 1; continue;
      case '\n': LineFeed(state); continue;
      case '\a':
      case '\0': continue;
      case '\b': state.cursor_column = std::max(1, state.cursor_column - 1); continue;
      default: break;
    }
    state.text[static_cast<size_t>(PcState::Offset(state.cursor_column, state.cursor_row))] =
        static_cast<uint8_t>(c);
    // Wraps at once, so a full line followed by "\r\n" moves down two rows.
    if (state.cursor_column == kScreenColumns) {
      LineFeed(state);  // from the cell just written, whose attribute a scroll takes
      state.cursor_column = 1;
    } else {
      ++state.cursor_column;
    }
  }
}

}  // namespace cellshow::window
