#pragma once
// The window's own icon, drawn as cellshow.svg beside this file draws it (a
// monitor whose blue screen shows a DOS prompt in the VGA's font), for the
// title bar and the task switcher; the desktop's icon for the same windows
// is the installed cellshow.svg, found through cellshow-player.desktop.

#include "pixels/picture.h"

namespace cellshow::window {

inline constexpr int kIconSize = 64;

// kIconSize x kIconSize, 32-bit RGBA, transparent around the monitor.
pixels::Picture WindowIcon();

}  // namespace cellshow::window
