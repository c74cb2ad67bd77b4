/*
 * Turns raw finger events into pointer events: a lone finger yields scrolls as it moves and a
 * press if it lifts without straying, while several fingers yield one cancel when the last lifts,
 * provided none strayed or was lost. Down must come first for an id, since the other calls ignore
 * unknown ones. The flags about the whole gesture last until no finger remains.
 */
#include "platform/touch_gestures.h"

#include <algorithm>
#include <cmath>

#include "platform/pc_state.h"

namespace cellshow {
namespace {

bool Finite(const TouchPoint& at) { return std::isfinite(at.x) && std::isfinite(at.y); }

// The cell under `at`; none outside the screen's cells or without a size.
std::optional<PointerEvent> PressAt(const TouchPoint& at, const TouchCells& cells) {
  // The negated comparisons turn away NaN sizes too.
  if (!Finite(at) || !(cells.column_width > 0) || !(cells.row_height > 0)) return std::nullopt;
  const double column = std::floor(at.x / cells.column_width);
  const double row = std::floor(at.y / cells.row_height);
  if (!(column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows)) {
    return std::nullopt;
  }
  return PointerEvent::Press(static_cast<int>(column), static_cast<int>(row));
}

}  // namespace

std::vector<TouchGestures::Finger>::iterator TouchGestures::Find(int64_t id) {
  return std::find_if(fingers_.begin(), fingers_.end(),
                      [id](const Finger& finger) { return finger.id == id; });
}

void TouchGestures::Track(Finger& finger, const TouchPoint& at) {
  // Measured from where the finger landed, and it sticks: coming back does not make a tap again.
  if (std::hypot(at.x - finger.x, at.y - finger.y) > tap_slop_) finger.strayed = true;
}

void TouchGestures::Remove(std::vector<Finger>::iterator finger) {
  // A strayed finger spoils the gesture for those still down.
  if (finger->strayed) spoilt_ = true;
  fingers_.erase(finger);
  if (!fingers_.empty()) return;
  several_ = false;
  spoilt_ = false;
}

void TouchGestures::Down(const TouchPoint& at) {
  if (!Finite(at)) return;
  const Finger finger{at.id, at.x, at.y, at.y, false};
  if (const auto known = Find(at.id); known != fingers_.end()) {
    *known = finger;
  } else {
    fingers_.push_back(finger);
  }
  if (fingers_.size() > 1) several_ = true;
}

std::optional<PointerEvent> TouchGestures::Move(const TouchPoint& at, const TouchCells& cells) {
  const auto finger = Find(at.id);
  if (finger == fingers_.end() || !Finite(at)) return std::nullopt;
  Track(*finger, at);
  if (fingers_.size() != 1) return std::nullopt;
  // A step is at least one unit, whatever size the picture is drawn.
  const double row_height = std::max(1.0, cells.row_height);
  const double rows = std::trunc((finger->swipe_y - at.y) / row_height);
  if (rows == 0) return std::nullopt;
  // Only whole rows are used up, so slow swipes add up: with rows 16 high, moving from 100 to 60
  // scrolls 2 and leaves 68 as the new base. Rows beyond the clamp are dropped.
  finger->swipe_y -= rows * row_height;
  const double limit = PointerKeys::kMaxScrollKeys;
  return PointerEvent::Scroll(static_cast<int>(std::clamp(rows, -limit, limit)), false);
}

std::optional<PointerEvent> TouchGestures::Up(const TouchPoint& at, const TouchCells& cells) {
  const auto finger = Find(at.id);
  if (finger == fingers_.end()) return std::nullopt;
  if (Finite(at)) Track(*finger, at);
  // Copied out first, because Remove erases this finger and, if it was the last, clears the flags.
  const bool strayed = finger->strayed;
  const bool several = several_;
  const bool spoilt = spoilt_ || strayed;
  Remove(finger);
  if (!fingers_.empty()) return std::nullopt;
  if (several) return spoilt ? std::nullopt : std::optional(PointerEvent::Cancel());
  if (strayed) return std::nullopt;
  return PressAt(at, cells);
}

void TouchGestures::Lost(int64_t id) {
  const auto finger = Find(id);
  if (finger == fingers_.end()) return;
  spoilt_ = true;
  Remove(finger);
}

}  // namespace cellshow
