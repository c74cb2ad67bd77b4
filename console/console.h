#pragma once
// The text console and keyboard: text written at the cursor in CurrentAttr,
// wrapping after column 80 and scrolling below row 25; bell, backspace, line
// feed and carriage return; the foreground and background setters; a random
// generator seeded from the time of day; key tests and key reads; Ctrl-Break.

#include <cstdint>
#include <string_view>

#include "console/random.h"
#include "files/report_sink.h"
#include "platform/virtual_pc.h"

namespace cellshow {

class Console final : public ReportSink {
 public:
  // Takes CurrentAttr from the cell under the cursor, bit 7 cleared.
  explicit Console(VirtualPc& pc);

  VirtualPc& pc() { return pc_; }

  uint8_t CurrentAttr() const { return current_attr_; }
  void SetCurrentAttr(uint8_t attr) { current_attr_ = attr; }

  // Each byte drawn as a glyph in CurrentAttr, except 7, 8, 10 and 13.
  void WriteText(std::string_view text);
  void WriteChar(uint8_t byte);
  void LineBreak();
  // 1-based; a position outside 80 x 25 leaves the cursor where it is.
  void MoveCursor(int column, int row) { pc_.SetCursor(column, row); }
  int CurrentColumn() const { return pc_.CursorColumn(); }
  int CurrentRow() const { return pc_.CursorRow(); }
  void SetForeground(uint8_t colour);
  void SetBackground(uint8_t colour);

  void SeedRandom();
  uint32_t Random(uint32_t range) { return random_.Next(range); }

  bool KeyWaiting() { return pc_.KeyWaiting(); }
  uint8_t ReadKey();

  // ReportSink: the colour-code writer.
  void WriteCoded(std::string_view text) override;
  void WriteCodedLn(std::string_view text) override;
  void Flush() override { pc_.Present(); }
  int Row() const override { return pc_.CursorRow(); }

  // After Ctrl-Break: empties the keyboard, writes ^C and a line break, and
  // ends the program with status 255. Every write and key read starts with
  // it; a run that ends with no write or read left to come calls it too.
  void CheckBreak();

 private:
  void PutGlyph(uint8_t byte);
  void ScrollUp();

  VirtualPc& pc_;
  uint8_t current_attr_ = 0x07;
  RandomGenerator random_;
};

}  // namespace cellshow
