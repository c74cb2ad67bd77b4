/*
 * Turns the cells of a text screen into UTF-8 rows, and passes them on only when the cells differ
 * from those last seen.
 */
#include "frontends/web/screen_text.h"

#include "platform/cp437.h"

namespace cellshow::web {
namespace {

uint8_t CharOf(const TextScreen& screen, int row, int column) {
  return screen[static_cast<size_t>(row * kRowBytes + column * 2)];
}

}  // namespace

std::array<std::string, kScreenRows> ScreenRows(const TextScreen& screen) {
  std::array<std::string, kScreenRows> rows;
  for (int row = 0; row < kScreenRows; ++row) {
    int end = kScreenColumns;
    // A row of blanks ends at 0 and stays an empty string; blanks before the last visible
    // character are kept.
    while (end > 0 && Cp437ToUnicode(CharOf(screen, row, end - 1), Cp437Blanks::kSpaces) == U' ') {
      --end;
    }
    for (int column = 0; column < end; ++column) {
      rows[static_cast<size_t>(row)] +=
          Cp437GlyphUtf8(CharOf(screen, row, column), Cp437Blanks::kSpaces);
    }
  }
  return rows;
}

std::optional<ScreenText> ScreenTextWatch::Update(const TextScreen& screen) {
  if (last_ && *last_ == screen) return std::nullopt;
  // The highlight comes from comparing with the old screen, so this must run before `last_` is
  // replaced.
  ScreenText text{ScreenRows(screen), last_ ? FindHighlight(*last_, screen) : Highlight{}};
  last_ = screen;
  return text;
}

std::string JoinedRows(const ScreenText& text) {
  std::string joined = text.rows[0];
  for (size_t row = 1; row < text.rows.size(); ++row) joined += '\n' + text.rows[row];
  return joined;
}

}  // namespace cellshow::web
