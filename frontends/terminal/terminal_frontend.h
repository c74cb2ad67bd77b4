#pragma once
// The VT/ANSI terminal front end. Raw mode; the 80x25 screen at the top-left;
// every byte drawn as its code page 437 glyph, so nothing from a presentation
// reaches the terminal as a control sequence; colours from the virtual DAC;
// a 70 Hz frame clock for the retrace; terminal key sequences decoded into PC
// keys; only changed cells sent (renderer.h). At start-up the terminal is
// asked, in one round trip of bounded length, what it takes (synchronized
// output, its palette, 24-bit colour, the keyboard protocol); a window too
// small for the picture is asked to grow, and shows a notice of the size
// needed for as long as it stays too small. In a terminal that draws
// pictures the screen is the PC's own picture instead (graphics_screen.h),
// the text of the last screen put in its place at the end. The
// terminal gets its modes, palette, cursor and colours back on every way
// out, with the last picture left on screen.

#include <memory>
#include <string>

#include "platform/frontend.h"

namespace cellshow {

class TerminalFrontend : public Frontend {
 public:
  // Takes over the terminal on standard input and output. Null, with a reason
  // in *error, when they are not a terminal or CELLSHOW_TERMINAL names no
  // mode. `graphics_asked`: the command line asked for the PC's picture
  // (graphics_choice.h), whatever CELLSHOW_TERMINAL says.
  static std::unique_ptr<TerminalFrontend> Open(std::string* error, bool graphics_asked = false);
  ~TerminalFrontend() override = default;

  // Finish draws the last picture, puts the terminal's cursor on a fresh
  // line below its lowest row that shows anything, in the terminal's own
  // colours (so nothing written afterwards stands on or over the picture,
  // and a report near the top is not pushed out of view by blank rows),
  // asks a window that grew for the player for its own size again, and
  // gives the terminal back. The destructor calls it too. Abandon gives the
  // terminal back with the same bytes, made beforehand.
};

}  // namespace cellshow
