#pragma once
// The mouse and touch as the PC's keys, for every front end: the
// presentation sees only keys, so every rule of its menus and pages holds as
// it is. Nothing is invented that the keyboard could not do:
//   - a click (or a tap) on the highlighted label is Enter; on another
//     label in the highlight's columns it is the highlight walked there with
//     Up or Down, one key a picture, for as long as each key brings it
//     nearer (the front end knows no menu: only where a highlight has been
//     seen moving or, on a screen that showed no move, where a selection
//     bar stands, platform/screen_highlight.h, and where a label stands);
//   - the wheel, or a swipe, is Up and Down a step (PgUp and PgDn when
//     paged, with Shift or Ctrl held);
//   - a right click, or a two-finger tap, is Esc.
// Front ends turn their own events into cells and steps (the 80 x 25 grid,
// wheel notches, rows of a swipe) and feed every new screen to Seen.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc_keyboard.h"
#include "platform/pc_state.h"
#include "platform/screen_highlight.h"

namespace cellshow {

enum class PointerAction : uint8_t {
  kPress,   // a click of the main button, or a tap, on a cell
  kCancel,  // a right click, or a two-finger tap
  kScroll,  // wheel notches or a swipe's rows
};

struct PointerEvent {
  PointerAction action = PointerAction::kPress;
  int column = 0;  // kPress: the cell, 0-based
  int row = 0;
  int steps = 0;        // kScroll: positive is down (towards the page's end)
  bool paged = false;   // kScroll: a windowful a step (Shift or Ctrl held)

  static PointerEvent Press(int column, int row) {
    return {PointerAction::kPress, column, row, 0, false};
  }
  static PointerEvent Cancel() { return {PointerAction::kCancel, 0, 0, 0, false}; }
  static PointerEvent Scroll(int steps, bool paged) {
    return {PointerAction::kScroll, 0, 0, steps, paged};
  }
};

class PointerKeys {
 public:
  // A walk sends no more keys than the screen has rows.
  static constexpr int kMaxWalk = kScreenRows;
  // The most keys one scroll gives, however far the wheel was spun.
  static constexpr int kMaxScrollKeys = 16;

  // The keys `event` stands for now (a walk's first; the rest follow the
  // screens it brings, through Seen).
  std::vector<PcKey> Keys(const PointerEvent& event);

  // A screen the front end shows; the next key of a walk, if it goes on.
  std::optional<PcKey> Seen(const TextScreen& screen);

  // Where the highlight was last seen (row kNoRow: the last change showed
  // none, and the screen it brought shows no bar standing still).
  const Highlight& highlight() const;

 private:
  std::optional<PcKey> Step(int highlight_row);

  struct Walk {
    int target_row = 0;
    int distance = 0;
    int steps = 0;
  };
  std::optional<TextScreen> screen_;
  // The bar standing still is looked for only when a click or a walk needs
  // it: the window and the page show every screen here, most never clicked.
  mutable Highlight highlight_;
  mutable bool still_looked_for_ = true;
  std::optional<Walk> walk_;
};

}  // namespace cellshow
