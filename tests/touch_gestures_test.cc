// Fingers as pointer events: taps, swipes and several-finger taps, played
// finger by finger against a screen of 9 x 16 cells with a slop of 10.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/touch_gestures.h"

namespace cellshow {
namespace {

// Checks TouchGestures by feeding it scripted finger steps and comparing the events it returns,
// written as short strings. A table case lists its steps through the small builders, Play hands
// them one by one to the recogniser, and Describe turns each returned event into text such as
// "press 10,2". The second test skips Play and calls the recogniser directly, because it needs a
// different cell size for each move.
constexpr TouchCells kCells{9, 16};

enum class Phase { kDown, kMove, kUp, kLost };

struct Step {
  Phase phase;
  int64_t id;
  // Lost gives no position, so these defaults fill it in; Play then passes on the id alone.
  double x = 0;
  double y = 0;
};

Step Down(int64_t id, double x, double y) { return {Phase::kDown, id, x, y}; }
Step Move(int64_t id, double x, double y) { return {Phase::kMove, id, x, y}; }
Step Up(int64_t id, double x, double y) { return {Phase::kUp, id, x, y}; }
Step Lost(int64_t id) { return {Phase::kLost, id}; }

// Columns and rows count from 0: with cells of 9 x 16, a tap at 95,40 gives 95 / 9 = 10 and 40 /
// 16 = 2, hence "press 10,2".
std::string Describe(const PointerEvent& event) {
  switch (event.action) {
    case PointerAction::kPress:
      return "press " + std::to_string(event.column) + "," + std::to_string(event.row);
    case PointerAction::kCancel: return "esc";
    case PointerAction::kScroll:
      // The sign of the steps is kept: positive when the finger moves up the screen, negative when
      // it moves down.
      return std::string(event.paged ? "page " : "scroll ") + std::to_string(event.steps);
  }
  return "?";
}

// What the steps make, in order.
std::vector<std::string> Play(TouchGestures& touch, const std::vector<Step>& steps) {
  std::vector<std::string> made;
  for (const Step& step : steps) {
    const TouchPoint at{step.id, step.x, step.y};
    // Declared inside the loop so that it starts empty at each step; otherwise a Down or Lost
    // would record the previous event again.
    std::optional<PointerEvent> event;
    switch (step.phase) {
      case Phase::kDown: touch.Down(at); break;
      case Phase::kMove: event = touch.Move(at, kCells); break;
      case Phase::kUp: event = touch.Up(at, kCells); break;
      case Phase::kLost: touch.Lost(step.id); break;
    }
    if (event) made.push_back(Describe(*event));
  }
  return made;
}

using Made = std::vector<std::string>;

// Scroll steps are whole rows, and the remainder carries over between moves. In the three-row
// swipe, y goes from 300 to 292 (8, no step), 284 (16, one), 260 (40 in all, a second) and 252
// (48, a third).
TEST(TouchGesturesTest, FingersMakeTapsSwipesAndEsc) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<Step> steps;
    // Empty when the steps must make no event at all.
    Made want;
  } cases[] = {
      {"a tap: the cell under it", {Down(1, 95, 40), Up(1, 95, 40)}, {"press 10,2"}},
      {"a tap that wobbled within the slop: the cell where it was lifted",
       {Down(1, 95, 40), Move(1, 101, 46), Up(1, 102, 47)}, {"press 11,2"}},
      {"moved beyond the slop and back: no tap",
       {Down(1, 95, 40), Move(1, 106, 40), Move(1, 95, 40), Up(1, 95, 40)}, {}},
      {"lifted beyond the slop: no tap", {Down(1, 95, 40), Up(1, 95, 51)}, {}},
      {"a tap left of the cells", {Down(1, -3, 40), Up(1, -3, 40)}, {}},
      {"a tap below them", {Down(1, 95, 400), Up(1, 95, 400)}, {}},
      {"a swipe up of three rows: a Down a row, as the finger goes",
       {Down(1, 360, 300), Move(1, 360, 292), Move(1, 360, 284), Move(1, 360, 260),
        Move(1, 360, 252), Up(1, 360, 252)},
       {"scroll 1", "scroll 1", "scroll 1"}},
      {"two rows in one move: two steps at once",
       {Down(1, 360, 300), Move(1, 362, 260), Up(1, 362, 260)}, {"scroll 2"}},
      {"a swipe down: Ups",
       {Down(1, 360, 100), Move(1, 360, 133), Move(1, 360, 148), Up(1, 360, 148)},
       {"scroll -2", "scroll -1"}},
      {"a sideways swipe: nothing", {Down(1, 100, 100), Move(1, 300, 110), Up(1, 300, 110)}, {}},
      {"a two-finger tap: Esc, once both are lifted",
       {Down(1, 300, 200), Down(2, 380, 200), Up(1, 300, 200), Up(2, 384, 205)}, {"esc"}},
      {"lifted in the other order",
       {Down(1, 300, 200), Down(2, 380, 200), Up(2, 380, 200), Up(1, 300, 200)}, {"esc"}},
      {"two fingers that moved: nothing, and no swipe while both are down",
       {Down(1, 300, 200), Down(2, 380, 200), Move(1, 300, 120), Move(2, 380, 120),
        Up(1, 300, 120), Up(2, 380, 120)},
       {}},
      {"only the finger lifted first moved: nothing",
       {Down(1, 300, 200), Down(2, 380, 200), Move(1, 300, 120), Up(1, 300, 120),
        Up(2, 380, 200)},
       {}},
      {"three fingers: one Esc",
       {Down(1, 300, 200), Down(2, 380, 200), Down(3, 460, 200), Up(2, 380, 200),
        Up(1, 300, 200), Up(3, 460, 200)},
       {"esc"}},
      {"a finger lifted or moved that never came down", {Move(7, 95, 10), Up(7, 95, 40)}, {}},
      {"a finger the system took: nothing", {Down(1, 95, 40), Lost(1), Up(1, 95, 40)}, {}},
      {"one of two the system took: no Esc",
       {Down(1, 300, 200), Down(2, 380, 200), Lost(1), Up(2, 380, 200)}, {}},
      {"a finger's id come down again: one finger, its new place",
       {Down(1, 95, 40), Down(1, 200, 40), Up(1, 200, 40)}, {"press 22,2"}},
      {"after a two-finger tap, one finger taps again",
       {Down(1, 300, 200), Down(2, 380, 200), Up(1, 300, 200), Up(2, 380, 200),
        Down(3, 95, 40), Up(3, 95, 40)},
       {"esc", "press 10,2"}},
      {"positions that are no numbers are passed over",
       {Down(1, kInf, 40), Down(2, 95, 40), Move(2, kNan, kInf), Up(2, 95, 40)}, {"press 10,2"}},
  };
  for (const auto& c : cases) {
    // A new recogniser for each case, so no finger or half-made gesture carries over into the
    // next.
    TouchGestures touch(10);
    EXPECT_EQ(Play(touch, c.steps), c.want) << c.what;
    // No finger may stay tracked. This also covers the finger that came down at infinity and is
    // never lifted: it must not be counted.
    EXPECT_EQ(touch.fingers(), 0u) << c.what;
  }
}

TEST(TouchGesturesTest, ASwipeStepsByTheRowHeightOfTheMoment) {
  TouchGestures touch;
  touch.Down({1, 100, 300});
  // The picture drawn smaller since the finger came down: rows of 8.
  const auto step = touch.Move({1, 100, 276}, TouchCells{4.5, 8});
  // 24 units up at 8 to the row make 3 steps; rows of 16 would have made only 1.
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(Describe(*step), "scroll 3");
  // A picture of no height still steps a unit at a time, and no further
  // than a scroll's most keys at once.
  const auto far = touch.Move({1, 100, -1e9}, TouchCells{0, 0});
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(Describe(*far), "scroll " + std::to_string(PointerKeys::kMaxScrollKeys));
  // The finger has already scrolled, so lifting it must not count as a tap.
  EXPECT_FALSE(touch.Up({1, 100, 0}, TouchCells{0, 0}).has_value());
}

}  // namespace
}  // namespace cellshow
