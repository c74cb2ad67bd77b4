#pragma once
// The bytes a player may send its terminal, judged without an emulator: code
// page 437 glyphs as UTF-8, and the sequences its front end uses, each in the
// form it writes it —
//   - the start-up queries, once, as the very first bytes: synchronized
//     output, palette entry 1, the terminal's name, the keyboard protocol,
//     optionally the 24-bit colour question, and device attributes last;
//   - synchronized output on and off, auto-wrap off and on, the cursor shown
//     or hidden, the screen cleared;
//   - cursor moves that stay inside the 80 x 25 screen (CUP, CUU/CUD/CUF/CUB,
//     CNL/CPL, CHA, VPA);
//   - colours: reset, blink, the 16 terminal colours, 256 colours, 24-bit;
//   - a scroll region inside rows 1-25, lines deleted or inserted only while
//     one is set and by no more than it holds, and the region reset;
//   - palette entries 0-15 set and the palette reset (OSC 4 / OSC 104, or
//     ESC ] P / ESC ] R on the Linux console);
//   - the cursor's shape as the underline or the terminal's default;
//   - the keyboard protocol's flag pushed and popped;
// with one line break when the terminal is given back. Anything else (a
// title, a palette entry past 15, a device control string, a mode the front
// end does not use, a query after the start, a C0 or C1 control, a character
// outside the code page) could only have come from a presentation's bytes.

#include <string>
#include <string_view>
#include <vector>

namespace cellshow::e2e {

// What a piece of the output is, as far as the emulator may be affected by
// it: each kind may move the emulator's counters only in its own way.
enum class PieceKind {
  kText,           // glyphs: never a counter
  kSequence,       // the front end's own, of no counted effect
  kProbe,          // the start-up queries: answers, unknown sequences
  kCursorShape,    // cursor shape and blink set
  kPalette,        // palette changes (the emulator does not act on them)
  kKeyboardFlags,  // the keyboard protocol: unknown to the emulator
  kLinesMoved,     // lines deleted or inserted inside a scroll region
  kForeign,        // not the front end's: never a counter
};

struct OutputPiece {
  size_t offset = 0;
  std::string_view bytes;
  PieceKind kind = PieceKind::kForeign;
  std::string problem;  // what is wrong with a foreign piece
};

// Which terminal the front end believed it had: the Linux console's palette
// is set with its own sequences, and it is asked nothing and given no
// cursor shape.
enum class ConsoleKind { kXterm, kLinux };

// `raw` cut into pieces, every byte in exactly one, in order.
std::vector<OutputPiece> SplitOutput(std::string_view raw,
                                     ConsoleKind console = ConsoleKind::kXterm);

// A description of everything in `raw` that is not the player's own, with
// its offset; empty when there is nothing.
std::string ForeignOutput(std::string_view raw, ConsoleKind console = ConsoleKind::kXterm);

}  // namespace cellshow::e2e
