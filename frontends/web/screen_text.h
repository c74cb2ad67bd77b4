#pragma once
// The PC screen as text, for a screen reader: each row's characters as
// UTF-8, and the row a highlight moved to. The front end knows only the
// screen, never a menu, so the highlight is read off the picture: when a
// change touches exactly two rows and one of them now wears an attribute
// the rest of the screen uses far less in those columns than the other's
// (the other labels wear it), the rare one is where the highlight went (a
// menu's selection bar moving from one label to the next). Anything else
// names no row: a guess from the picture, never a claim about the menu.

#include <array>
#include <optional>
#include <string>

#include "platform/pc_state.h"

namespace cellshow::web {

inline constexpr int kNoRow = -1;

// Where a highlight went: its row and the columns [first, end) that
// changed there (a label's cells, without the picture around it); 0-based.
struct Highlight {
  int row = kNoRow;
  int first_column = 0;
  int end_column = 0;

  bool operator==(const Highlight&) const = default;
};

struct ScreenText {
  std::array<std::string, kScreenRows> rows;  // trailing blanks dropped
  Highlight highlight;
};

// The rows of `screen` as text.
std::array<std::string, kScreenRows> ScreenRows(const TextScreen& screen);

// Where the highlight moved to from `before` to `after`; row kNoRow for none.
Highlight FindHighlight(const TextScreen& before, const TextScreen& after);

// What changed in the screen's text from one picture to the next.
class ScreenTextWatch {
 public:
  // The text of `screen` when its cells differ from the last screen seen
  // (the first always does); nullopt when nothing changed.
  std::optional<ScreenText> Update(const TextScreen& screen);

 private:
  std::optional<TextScreen> last_;
};

// Rows joined by '\n', for the page.
std::string JoinedRows(const ScreenText& text);

}  // namespace cellshow::web
