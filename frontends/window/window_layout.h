#pragma once
// Where the PC's picture goes in a window: pure arithmetic on sizes, kept
// apart from SDL so that every case can be tried.
//
// The picture is 720 x 400. The PC's monitor stretched it to a 4:3 screen,
// which makes its pixels 1.35 times taller than wide; that stretch is an
// option (720 x 540 at scale 1). Sharp mode draws at the largest whole scale
// that fits, centred with black borders; smooth mode fills the window as far
// as the picture's shape allows, filtered.

#include <cstdint>
#include <optional>

namespace cellshow::window {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Scaling : uint8_t {
  kSharp,   // whole multiples of the picture, black borders
  kSmooth,  // as large as fits, filtered
};

struct LayoutOptions {
  bool monitor_aspect = false;  // the 4:3 stretch
  Scaling scaling = Scaling::kSharp;
  friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

// The picture at scale 1: 720 x 400, or 720 x 540 with the monitor's aspect.
Size UnitSize(Size picture, const LayoutOptions& options);

// The largest whole scale at which the picture fits `room` (at least 1).
int LargestScale(Size picture, const LayoutOptions& options, Size room);

// The window's drawable size for a screen with `room` to spare: the
// largest whole scale that fits, or, where not even scale 1 fits, the
// picture shrunk to fit with its shape kept.
Size WindowSize(Size picture, const LayoutOptions& options, Size room);

// The picture's place in a drawable area of `drawable` pixels. Smaller than
// scale 1 the picture is shrunk to fit, whatever the mode.
Rect PictureRect(Size picture, const LayoutOptions& options, Size drawable);

// Whether a rectangle draws each picture pixel as the same whole number of
// screen pixels both ways, so that any band of rows can be redrawn alone.
bool IsWholeScale(Size picture, const Rect& rect);

// A cell of the PC's text screen, 0-based.
struct Cell {
  int column = 0;
  int row = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cell of a `columns` x `rows` screen under the drawable's pixel (x, y),
// with the picture drawn at `picture`; none outside the picture.
std::optional<Cell> CellAt(const Rect& picture, int columns, int rows, int x, int y);

// The picture's place, `picture` in the drawable's pixels, in the window's
// own coordinates, where SDL puts fingers (a display that scales has more
// pixels than those); the window `window` units and `drawable` pixels big.
struct WindowArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const WindowArea&, const WindowArea&) = default;
};
WindowArea InWindowUnits(const Rect& picture, Size window, Size drawable);

}  // namespace cellshow::window
