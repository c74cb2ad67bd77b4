#pragma once
// What a terminal too small for the 80 x 25 screen shows instead of the
// picture: a short notice of the size needed, centred, cut into lines that
// fit. The player goes on meanwhile; the picture comes back, whole, once
// the window is large enough.

#include <string>

namespace cellshow::terminal {

// Whether a window of this size can show the PC screen.
bool FitsPcScreen(int columns, int rows);

// The notice's text for a window of this size: the size needed, the size
// there is, how many columns and rows are missing, and how to get them (for
// the lines, see below).
std::string SizeNoticeText(int columns, int rows);

// The bytes that clear the window and show the notice, the cursor hidden.
std::string SizeNoticeFrame(int columns, int rows);

}  // namespace cellshow::terminal
