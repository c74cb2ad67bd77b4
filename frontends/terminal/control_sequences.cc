#include "frontends/terminal/control_sequences.h"

namespace cellshow::terminal {
namespace {

// The modes the capabilities switched on, switched off again.
void AppendUndoModes(std::string& out, const TerminalCapabilities& caps) {
  out += kResetScrollRegion;
  if (caps.synchronized_output) out += kEndSynchronized;
  if (caps.kitty_keyboard) out += kPopKittyFlags;
  out += PaletteResetSequence(caps.palette);
  if (caps.cursor_shape) out += kDefaultCursorShape;
}

}  // namespace

void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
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
  return out;
}

std::string GiveBackSequence(int column, int row) {
  std::string out;
  out += kResetAttributes;
  out += kAutoWrapOn;
  if (column > 0 && row > 0) {
    AppendCursorTo(out, column, row);
    if (column != 1) out += "\r\n";
  }
  out += kShowCursor;
  return out;
}

std::string GiveBackSequence(int column, int row, const TerminalCapabilities& caps) {
  std::string out;
  out += kResetAttributes;
  AppendUndoModes(out, caps);
  out += GiveBackSequence(column, row).substr(kResetAttributes.size());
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
