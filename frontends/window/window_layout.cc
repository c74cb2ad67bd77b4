/*
 * Works out where the picture goes, starting from its size at scale 1 with the optional stretch
 * applied. From that unit size both the window and the picture's rectangle take either a whole
 * multiple or, where that does not fit, a shrunk copy of the same shape. The remaining functions
 * start from a finished rectangle, to test its scale, find the cell under a pixel or convert it to
 * window units.
 */
#include "frontends/window/window_layout.h"

#include <algorithm>

#include "pixels/row_stretch.h"

namespace cellshow::window {
namespace {


// An odd leftover puts the extra pixel on the right or bottom: 1440 in 1921 leaves 240 on the left
// and 241 on the right.
Rect Centred(Size drawable, int width, int height) {
  return Rect{(drawable.width - width) / 2, (drawable.height - height) / 2, width, height};
}

// The largest rectangle of the unit's shape inside `drawable`.
Rect Fitted(Size unit, Size drawable) {
  // Compare width/height ratios without division.
  const int64_t by_width = int64_t{drawable.width} * unit.height;
  const int64_t by_height = int64_t{drawable.height} * unit.width;
  int width = drawable.width;
  int height = drawable.height;
  // The side that runs out first keeps its full length. For a 720 x 400 unit in 1000 x 500, the
  // products are 400000 and 360000, so the height stays 500 and the width becomes 360000 / 400 =
  // 900.
  if (by_width < by_height) {
    height = static_cast<int>(by_width / unit.width);
  } else {
    width = static_cast<int>(by_height / unit.height);
  }
  // Rounding down can reach zero, as for a 1 x 1 drawable, so each side is kept at one pixel or
  // more.
  return Centred(drawable, std::max(width, 1), std::max(height, 1));
}

}  // namespace

Size UnitSize(Size picture, const LayoutOptions& options) {
  if (!options.monitor_aspect) return picture;
  // The monitor showed 400 lines on a screen of 4:3: 720 x 540 in square pixels.
  const pixels::StretchRatio stretch = pixels::MonitorStretch(pixels::FontWidth::kNine);
  return Size{picture.width, static_cast<int>(pixels::StretchedRows(picture.height, stretch))};
}

int LargestScale(Size picture, const LayoutOptions& options, Size room) {
  const Size unit = UnitSize(picture, options);
  if (unit.width <= 0 || unit.height <= 0) return 1;
  // The tighter side decides: 720 x 540 in 2560 x 1440 allows 3 across but 2 down, giving 2. The
  // result is 1 even when the unit does not fit, so callers check for that first.
  return std::max(1, std::min(room.width / unit.width, room.height / unit.height));
}

Rect PictureRect(Size picture, const LayoutOptions& options, Size drawable) {
  const Size unit = UnitSize(picture, options);
  if (unit.width <= 0 || unit.height <= 0 || drawable.width <= 0 || drawable.height <= 0) {
    return Rect{};
  }
  if (drawable.width < unit.width || drawable.height < unit.height ||
      options.scaling == Scaling::kSmooth) {
    return Fitted(unit, drawable);
  }
  const int scale = LargestScale(picture, options, drawable);
  return Centred(drawable, unit.width * scale, unit.height * scale);
}

Size WindowSize(Size picture, const LayoutOptions& options, Size room) {
  const Size unit = UnitSize(picture, options);
  // An empty unit would make Fitted divide by zero.
  if (unit.width <= 0 || unit.height <= 0) return unit;
  if (room.width >= unit.width && room.height >= unit.height) {
    // The scaling mode is not consulted, so a smooth window also gets a whole-scale size.
    const int scale = LargestScale(picture, options, room);
    return Size{unit.width * scale, unit.height * scale};
  }
  // A screen smaller than the picture: the picture shrunk to fit, its shape
  // kept, rather than a window that hangs off the screen's edges.
  const Rect fitted = Fitted(unit, Size{std::max(room.width, 1), std::max(room.height, 1)});
  return Size{fitted.width, fitted.height};
}

bool IsWholeScale(Size picture, const Rect& rect) {
  // Compared with the unstretched picture, so 720 x 400 drawn at 720 x 540 fails: 540 is no
  // multiple of 400.
  if (picture.width <= 0 || picture.height <= 0 || rect.width % picture.width != 0 ||
      rect.height % picture.height != 0) {
    return false;
  }
  // An empty rectangle passes the remainder tests, since zero divides evenly, and is refused here.
  return rect.width / picture.width == rect.height / picture.height && rect.width > 0;
}

std::optional<Cell> CellAt(const Rect& picture, int columns, int rows, int x, int y) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  // The right and bottom edges are outside, which keeps the results below columns and rows.
  if (x < picture.x || y < picture.y || x >= picture.x + picture.width ||
      y >= picture.y + picture.height) {
    return std::nullopt;
  }
  // With 80 columns over 1440 pixels, offset 18 is column 1 and offset 1439 is column 79.
  return Cell{static_cast<int>(int64_t{x - picture.x} * columns / picture.width),
              static_cast<int>(int64_t{y - picture.y} * rows / picture.height)};
}

WindowArea InWindowUnits(const Rect& picture, Size window, Size drawable) {
  // Drawable pixels a unit along each side; one where a size is not known.
  const double across = window.width > 0 && drawable.width > 0
                            ? static_cast<double>(drawable.width) / window.width : 1;
  const double down = window.height > 0 && drawable.height > 0
                          ? static_cast<double>(drawable.height) / window.height : 1;
  return {picture.x / across, picture.y / down, picture.width / across, picture.height / down};
}

}  // namespace cellshow::window
