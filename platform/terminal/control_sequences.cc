/*
 * Builds the strings that take over and give back the terminal; sending them is left to the
 * caller.
 */
#include "platform/terminal/control_sequences.h"

namespace cellshow::terminal {

void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  // The row is kept whenever a column follows: column 5, row 1 gives "1;5H".
  if (row != 1 || column != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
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

std::string GiveBackSequence(int column, int row) {
  std::string out;
  out += kResetAttributes;
  out += kAutoWrapOn;
  if (column > 0 && row > 0) {
    AppendCursorTo(out, column, row);
    // At column 1 the prompt already starts a line.
    if (column != 1) out += "\r\n";
  }
  out += kShowCursor;
  return out;
}

}  // namespace cellshow::terminal
