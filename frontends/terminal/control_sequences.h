#pragma once
// The control sequences this front end sends, in one place: cursor moves,
// colours and blink, a scroll region for moving rows, synchronized output,
// the cursor's shape, the keyboard protocol flag, and the queries of the
// start-up probe (capability_probe.h).

#include <string>
#include <string_view>

#include "frontends/terminal/capabilities.h"

namespace cellshow::terminal {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kClearScreen = "\x1b[2J";
// Without auto-wrap, a terminal narrower than 80 columns overwrites its last
// column instead of wrapping, and the bottom-right cell never scrolls.
inline constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
// DEC private mode 2026: the terminal holds its picture from the first to
// the second and then shows the frame whole.
inline constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
inline constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
// ED 0: erase from the cursor to the end of the screen, in the current
// background.
inline constexpr std::string_view kEraseBelow = "\x1b[J";
// DECSTBM without parameters: the whole screen scrolls again.
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
// DECSCUSR: a blinking underline, as the PC's cursor; 0 is the terminal's
// own default.
inline constexpr std::string_view kUnderlineCursor = "\x1b[3 q";
inline constexpr std::string_view kDefaultCursorShape = "\x1b[0 q";
// The keyboard protocol: push flag 1 (disambiguate escape codes), pop it.
inline constexpr std::string_view kPushKittyFlags = "\x1b[>1u";
inline constexpr std::string_view kPopKittyFlags = "\x1b[<u";
// Mouse reporting: presses, releases and the wheel (1000), reported as
// CSI < button ; column ; row M or m (1006); and both off again.
inline constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// OSC 12: the cursor drawn in `rgb`, as the PC draws it in the foreground
// colour of the cell it is on.
void AppendCursorColour(std::string& out, const Rgb& rgb);

// Cursor position (CUP), 1-based, with the parameters that are 1 left out.
void AppendCursorTo(std::string& out, int column, int row);

// The window-size request of the xterm control sequences (CSI 8 ; rows ;
// columns t): a terminal that allows it resizes its window to that many
// cells; others ignore it.
std::string WindowSizeRequest(int columns, int rows);

// Sent when the player takes the terminal: default colours, cursor hidden,
// auto-wrap off, screen cleared, cursor home.
std::string TakeOverSequence();
// The same, with the keyboard protocol switched on where the terminal has
// it, and mouse reporting where it was asked for.
std::string TakeOverSequence(const TerminalCapabilities& caps);

// Sent when the terminal is given back: the terminal's default colours,
// auto-wrap on, and the cursor, visible, at the start of the line below row
// `last_row` (the lowest row of the last picture that shows anything), with
// that line and everything below it erased in the default colours. The
// shell's prompt, and any text printed after the end, come there: never on
// the picture's colours (black under the prompt in a light-coloured
// terminal, a cursor drawn in a leftover colour), and never over the
// picture, which stays whole above them. A terminal whose last row is
// `last_row` scrolls the picture up a line. With a
// `last_row` of 0 (no picture to keep) the whole screen is erased and the
// cursor goes to the top left.
std::string GiveBackSequence(int last_row);
// The same, and everything the capabilities switched undone: the scroll
// region, synchronized output, the keyboard flag, mouse reporting, the
// palette and the cursor's shape and colour, and the line-drawing set.
std::string GiveBackSequence(int last_row, const TerminalCapabilities& caps);

// What a signal handler sends when the ordinary way out cannot be taken:
// every mode undone, the cursor shown on a fresh line. Never longer than
// kMaxEmergencyBytes.
// (The palette, set back entry by entry, takes most of it.)
inline constexpr size_t kMaxEmergencyBytes = 1024;
std::string EmergencySequence(const TerminalCapabilities& caps);

}  // namespace cellshow::terminal
