#pragma once
// The PC screen as text, for a screen reader: each row's characters as
// UTF-8, and the row a highlight moved to (platform/screen_highlight.h).

#include <array>
#include <optional>
#include <string>

#include "platform/pc_state.h"
#include "platform/screen_highlight.h"

namespace cellshow::web {

using cellshow::FindHighlight;
using cellshow::Highlight;
using cellshow::kNoRow;

struct ScreenText {
  std::array<std::string, kScreenRows> rows;  // trailing blanks dropped
  Highlight highlight;
};

// The rows of `screen` as text.
std::array<std::string, kScreenRows> ScreenRows(const TextScreen& screen);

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
