/*
 * Draws bytes into the character and attribute cells of the VirtualPc text screen and keeps its
 * cursor in step. WriteChar, WriteText and LineBreak check for Ctrl-Break and then hand bytes to
 * PutGlyph, which wraps lines and calls ScrollUp; current_attr_ colours both the glyphs and the
 * rows scrolled in.
 */
#include "console/console.h"

#include <algorithm>

#include "console/coded_writer.h"
#include "platform/program_exit.h"

namespace cellshow {
namespace {

// The control bytes the console acts on instead of drawing them.
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

}  // namespace

Console::Console(VirtualPc& pc)
    : pc_(pc),
      current_attr_(static_cast<uint8_t>(pc.AttrAt(pc.CursorColumn(), pc.CursorRow()) & 0x7F)) {}

// Goes through PutGlyph because WriteText and WriteChar would call this method again. Present
// comes before EndProgram so that the ^C is shown.
void Console::CheckBreak() {
  if (!pc_.CtrlBreakPending()) return;
  pc_.ClearKeyboard();
  PutGlyph('^');
  PutGlyph('C');
  PutGlyph(kCarriageReturn);
  PutGlyph(kLineFeed);
  pc_.Present();
  EndProgram(kCtrlBreakStatus);
}

void Console::ScrollUp() {
  auto& text = pc_.Text();
  std::copy(text.begin() + kRowBytes, text.end(), text.begin());
  for (int i = kScreenBytes - kRowBytes; i < kScreenBytes; i += 2) {
    text[i] = 0x20;
    text[i + 1] = current_attr_;
  }
}

void Console::PutGlyph(uint8_t byte) {
  int column = pc_.CursorColumn();
  int row = pc_.CursorRow();
  switch (byte) {
    case kBell:  // The bell: a terminal of today has no business beeping at a show.
      return;
    case kBackspace:
      if (column > 1) --column;
      break;
    case kLineFeed:
      ++row;
      break;
    case kCarriageReturn:
      column = 1;
      break;
    default: {
      const int offset = PcState::Offset(column, row);
      pc_.Text()[offset] = byte;
      pc_.Text()[offset + 1] = current_attr_;
      // The wrap happens at once, so a glyph drawn at column 80 of row 25 already scrolls the
      // screen.
      if (++column > kScreenColumns) {
        column = 1;
        ++row;
      }
    }
  }
  if (row > kScreenRows) {
    ScrollUp();
    row = kScreenRows;
  }
  pc_.SetCursor(column, row);
}

void Console::WriteChar(uint8_t byte) {
  CheckBreak();
  PutGlyph(byte);
}

void Console::WriteText(std::string_view text) {
  CheckBreak();
  for (const char c : text) PutGlyph(static_cast<uint8_t>(c));
}

void Console::LineBreak() {
  CheckBreak();
  PutGlyph(kCarriageReturn);
  PutGlyph(kLineFeed);
}

// Bits 4 to 6 stay, and bit 7 is set only for colours above 15: 20 on 0x17 gives 0x94.
void Console::SetForeground(uint8_t colour) {
  current_attr_ = static_cast<uint8_t>((current_attr_ & 0x70) | (colour & 0x0F) |
                                       (colour > 15 ? 0x80 : 0));
}

// Only the low three bits of the colour count, and bit 7 is kept: 9 on 0x07 gives 0x17.
void Console::SetBackground(uint8_t colour) {
  current_attr_ = static_cast<uint8_t>((current_attr_ & 0x8F) | ((colour & 7) << 4));
}

void Console::SeedRandom() {
  // The time of day in hundredths of a second, as DOS gives it.
  random_.Seed(static_cast<uint32_t>(pc_.TimeOfDayMicroseconds() / 10000));
}

uint8_t Console::ReadKey() {
  CheckBreak();
  const uint8_t key = pc_.ReadKey();
  // Ctrl-Break may arrive during the wait for a key; checking again ends the program before the
  // key is acted on.
  CheckBreak();
  return key;
}

void Console::WriteCoded(std::string_view text) { cellshow::WriteCoded(*this, text); }
void Console::WriteCodedLn(std::string_view text) { cellshow::WriteCodedLn(*this, text); }

}  // namespace cellshow
