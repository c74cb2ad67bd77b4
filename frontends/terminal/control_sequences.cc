/*
 * Builds the strings that put the terminal into the player's state and take it out again; sending
 * them is left to the caller. Taking over and giving back must see the same capabilities, since
 * each mode is undone under the flag that switched it on. Normal and emergency exits share one
 * undo routine.
 */
#include "frontends/terminal/control_sequences.h"

#include "frontends/terminal/narrow_glyphs.h"

namespace cellshow::terminal {
namespace {

// The modes the capabilities switched on, switched off again.
void AppendUndoModes(std::string& out, const TerminalCapabilities& caps) {
  // DECSTBM also homes the cursor, so GiveBackSequence places the cursor only after these undo
  // steps.
  out += kResetScrollRegion;
  if (caps.synchronized_output) out += kEndSynchronized;
  if (caps.kitty_keyboard) out += kPopKittyFlags;
  if (caps.mouse) out += kMouseReportsOff;
  out += PaletteRestoreSequence(caps.palette, caps.reported_palette);
  if (caps.cursor_shape) out += kDefaultCursorShape;
  if (!caps.utf8) out += kAsciiSet;
  if (caps.cursor_colour) {
    // The colour it reported, set again: not the reset (OSC 112), which
    // rxvt-unicode does not know and ends by printing its "\".
    out += "\x1b]12;";
    out += caps.reported_cursor_colour;
    out += "\x1b\\";
  }
}

}  // namespace

void AppendCursorColour(std::string& out, const Rgb& rgb) {
  out += "\x1b]12;";
  AppendOscColour(out, rgb);
  out += "\x1b\\";
}

void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  // Column 1, row 7 gives "7H"; column 5, row 1 gives "1;5H".
  if (row != 1 || column != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
}

std::string WindowSizeRequest(int columns, int rows) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

std::string TakeOverSequence() {
  std::string out;
  out += kResetAttributes;
  out += kHideCursor;
  out += kAutoWrapOff;
  out += kClearScreen;
  AppendCursorTo(out, 1, 1);
  return out;
}

std::string TakeOverSequence(const TerminalCapabilities& caps) {
  std::string out = TakeOverSequence();
  if (caps.kitty_keyboard) out += kPushKittyFlags;
  if (caps.mouse) out += kMouseReportsOn;
  return out;
}

std::string GiveBackSequence(int last_row) {
  std::string out;
  out += kResetAttributes;
  out += kAutoWrapOn;
  // Moving straight to last_row + 1 would be clamped on a terminal of last_row rows, and the erase
  // below would then wipe the picture's last line.
  AppendCursorTo(out, 1, last_row > 0 ? last_row : 1);
  // Output translation is still off: LF alone, down a line or scrolling.
  if (last_row > 0) out += '\n';
  out += kEraseBelow;
  out += kShowCursor;
  return out;
}

std::string GiveBackSequence(int last_row, const TerminalCapabilities& caps) {
  std::string out;
  out += kResetAttributes;
  AppendUndoModes(out, caps);
  // The reset already went out ahead of the undo steps, so the leading copy is cut off; this
  // relies on the shorter form starting with kResetAttributes.
  out += GiveBackSequence(last_row).substr(kResetAttributes.size());
  return out;
}

std::string EmergencySequence(const TerminalCapabilities& caps) {
  std::string out;
  out += kResetAttributes;
  AppendUndoModes(out, caps);
  out += kAutoWrapOn;
  out += kShowCursor;
  out += "\r\n";
  return out;
}

}  // namespace cellshow::terminal
