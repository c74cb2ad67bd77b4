/*
 * Turns clicks and scrolling into keys, steering a menu's highlight by watching the screens that
 * come back. Keys answers an event at once and may start a walk; Seen then compares each new
 * screen with the last and gives one more key while the highlight gets nearer. A press gives
 * nothing until Seen has had a screen.
 */
#include "platform/pointer_keys.h"

#include <algorithm>
#include <cstdlib>

namespace cellshow {

std::vector<PcKey> PointerKeys::Keys(const PointerEvent& event) {
  switch (event.action) {
    case PointerAction::kCancel:
      walk_.reset();
      return {PcKey::kEsc};
    case PointerAction::kScroll: {
      walk_.reset();
      const bool down = event.steps > 0;
      const PcKey key = event.paged ? (down ? PcKey::kPgDn : PcKey::kPgUp)
                                    : (down ? PcKey::kDown : PcKey::kUp);
      // Zero steps give no keys; 40 give only kMaxScrollKeys, 16.
      return std::vector<PcKey>(
          static_cast<size_t>(std::min(std::abs(event.steps), kMaxScrollKeys)), key);
    }
    case PointerAction::kPress: break;
  }
  const Highlight seen = highlight();
  if (!screen_ || seen.row == kNoRow) return {};
  if (event.column < seen.first_column || event.column >= seen.end_column) return {};
  if (event.row == seen.row) {
    walk_.reset();
    return {PcKey::kEnter};
  }
  if (BlankCells(*screen_, event.row, seen.first_column, seen.end_column)) return {};  // no label
  walk_ = Walk{event.row, std::abs(event.row - seen.row), 0};
  if (const auto key = Step(seen.row)) return {*key};
  return {};
}

std::optional<PcKey> PointerKeys::Step(int highlight_row) {
  if (++walk_->steps > kMaxWalk) {
    walk_.reset();
    return std::nullopt;
  }
  return walk_->target_row > highlight_row ? PcKey::kDown : PcKey::kUp;
}

std::optional<PcKey> PointerKeys::Seen(const TextScreen& screen) {
  // A repeated picture is no answer to the last key: its unchanged distance would end the walk
  // below.
  if (screen_ && *screen_ == screen) return std::nullopt;
  highlight_ = screen_ ? FindHighlight(*screen_, screen) : Highlight{};
  still_looked_for_ = highlight_.row != kNoRow;
  screen_ = screen;
  if (!walk_) return std::nullopt;
  const Highlight& seen = highlight();
  if (seen.row == kNoRow) {
    walk_.reset();
    return std::nullopt;
  }
  const int distance = std::abs(walk_->target_row - seen.row);
  // From row 5 to a click on row 8 the distance starts at 3 and must shrink with each new screen;
  // a highlight that stalls or wraps away ends the walk.
  if (distance == 0 || distance >= walk_->distance) {
    walk_.reset();
    return std::nullopt;
  }
  walk_->distance = distance;
  return Step(seen.row);
}

const Highlight& PointerKeys::highlight() const {
  // A menu just drawn has shown no move yet: its first click counts too.
  if (!still_looked_for_ && screen_) highlight_ = FindStillHighlight(*screen_);
  // Set even when no bar is found, so a screen is searched at most once.
  still_looked_for_ = true;
  return highlight_;
}

}  // namespace cellshow
