#pragma once
// Fingers on the screen as pointer events (platform/pointer_keys.h), for
// every front end that sees touch:
//   - a tap is a click on the cell where the finger was lifted;
//   - a tap of two fingers (or more) is Esc;
//   - one finger moved up or down is the wheel, a row's height a step, the
//     page following the finger (the finger going up gives Down).
// A finger that strays further than the slop from where it came down makes
// no tap, and a tap of several fingers is none if any of them strayed.
// Positions are in whatever unit the front end has (the window's
// coordinates, CSS pixels), measured from the picture's top-left corner;
// the cells' size comes with each position, as the picture may have been
// resized since the finger came down.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pointer_keys.h"

namespace cellshow {

// How far a tap may move and stay a tap, in a desktop's logical pixels (a
// window's coordinates, CSS pixels): a finger's wobble, not a swipe.
inline constexpr double kTapSlop = 10;

// A finger as the system names it, where it is now.
struct TouchPoint {
  int64_t id = 0;
  double x = 0;
  double y = 0;
};

// The size of one of the screen's cells, in the unit of the positions.
struct TouchCells {
  double column_width = 0;
  double row_height = 0;
};

class TouchGestures {
 public:
  explicit TouchGestures(double tap_slop = kTapSlop) : tap_slop_(tap_slop) {}

  // A finger came down (again, if the system reuses a finger's id).
  void Down(const TouchPoint& finger);
  // A finger moved: a swipe's step, when it is the only one down.
  std::optional<PointerEvent> Move(const TouchPoint& finger, const TouchCells& cells);
  // A finger was lifted: a tap, or a several-finger tap when it was the last.
  std::optional<PointerEvent> Up(const TouchPoint& finger, const TouchCells& cells);
  // The system took the finger for a gesture of its own (a browser's zoom):
  // it makes nothing, and no tap of the fingers down with it.
  void Lost(int64_t id);

  // How many fingers are down.
  size_t fingers() const { return fingers_.size(); }

 private:
  struct Finger {
    int64_t id = 0;
    double x = 0;  // where it came down
    double y = 0;
    double swipe_y = 0;  // where the swipe's last step was taken
    bool strayed = false;
  };
  std::vector<Finger>::iterator Find(int64_t id);
  // Marks the finger strayed once it is further than the slop from where it came down.
  void Track(Finger& finger, const TouchPoint& at);
  // The finger is gone: the touch ends with the last of them.
  void Remove(std::vector<Finger>::iterator finger);

  double tap_slop_;
  std::vector<Finger> fingers_;
  bool several_ = false;  // more than one finger down at once, since none was
  bool spoilt_ = false;   // a finger of several strayed or was lost
};

}  // namespace cellshow
