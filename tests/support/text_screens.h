#pragma once
// Text screens drawn by hand for the tests of what is read off them (the
// highlight, the screen's text): blanks in one attribute, and text written
// into them cell by cell.

#include <string>

#include "platform/pc_state.h"

namespace cellshow::testing {

// A screen of blanks in `attr`.
inline TextScreen BlankScreen(uint8_t attr) {
  TextScreen screen{};
  for (size_t i = 0; i < screen.size(); i += 2) {
    screen[i] = ' ';
    screen[i + 1] = attr;
  }
  return screen;
}

// `text`'s bytes as cells in `attr` from 0-based (row, column) on.
inline void WriteCells(TextScreen& screen, int row, int column, const std::string& text,
                       uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = static_cast<size_t>(row * kRowBytes + (column + static_cast<int>(i)) * 2);
    screen[at] = static_cast<uint8_t>(text[i]);
    screen[at + 1] = attr;
  }
}

}  // namespace cellshow::testing
