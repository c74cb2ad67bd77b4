/*
 * Turns the picture's size, the layout options and the room available into the rectangle to draw
 * in. The options first give the unit, the picture's size at scale 1. The rectangle is then either
 * a whole multiple of that unit or the unit's shape shrunk or grown to fit, and it is centred.
 */
#include "frontends/window/window_layout.h"

#include <algorithm>

namespace cellshow::window {
namespace {

// The monitor showed 400 lines on a screen of 4:3: 720 x 540 in square pixels.
constexpr int kAspectNumerator = 27;  // 540 / 400 = 27 / 20
constexpr int kAspectDenominator = 20;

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
  // A 720 x 540 unit in 1000 x 600 compares 540000 with 432000, so the height is the limit and the
  // width becomes 432000 / 540 = 800.
  if (by_width < by_height) {
    height = static_cast<int>(by_width / unit.width);
  } else {
    width = static_cast<int>(by_height / unit.height);
  }
  // The division rounds down and can reach 0 in a very thin window, so each side keeps at least
  // one pixel.
  return Centred(drawable, std::max(width, 1), std::max(height, 1));
}

}  // namespace

Size UnitSize(Size picture, const LayoutOptions& options) {
  if (!options.monitor_aspect) return picture;
  return Size{picture.width, picture.height * kAspectNumerator / kAspectDenominator};
}

int LargestScale(Size picture, const LayoutOptions& options, Size room) {
  const Size unit = UnitSize(picture, options);
  if (unit.width <= 0 || unit.height <= 0) return 1;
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

bool IsWholeScale(Size picture, const Rect& rect) {
  if (picture.width <= 0 || picture.height <= 0 || rect.width % picture.width != 0 ||
      rect.height % picture.height != 0) {
    return false;
  }
  // An empty rectangle passes both remainder tests with equal quotients of 0, so the width test
  // rejects it.
  return rect.width / picture.width == rect.height / picture.height && rect.width > 0;
}

}  // namespace cellshow::window
