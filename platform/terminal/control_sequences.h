#pragma once
// The few control sequences this front end sends, in one place: it draws with
// cursor moves, colours and blink only, and speaks nothing that a terminal
// would answer.

#include <string>
#include <string_view>

namespace cellshow::terminal {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kClearScreen = "\x1b[2J";
// Without auto-wrap, a terminal narrower than 80 columns overwrites its last
// column instead of wrapping, and the bottom-right cell never scrolls.
inline constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutoWrapOn = "\x1b[?7h";

// Cursor position (CUP), 1-based, with the parameters that are 1 left out.
void AppendCursorTo(std::string& out, int column, int row);

// Sent when the player takes the terminal: default colours, cursor hidden,
// auto-wrap off, screen cleared, cursor home.
std::string TakeOverSequence();

// Sent when the terminal is given back: default colours, auto-wrap on, the
// cursor visible where the player's cursor is (`column`, `row`; left where
// it is when either is 0), so the shell's prompt comes where the player left
// off. When that is in the middle of a line, the cursor goes on to the start
// of the next one: the prompt, and any error text printed after the end,
// then never overwrite the last picture, and a terminal no taller than the
// picture scrolls it up rather than letting the prompt cover its last row.
std::string GiveBackSequence(int column, int row);

}  // namespace cellshow::terminal
