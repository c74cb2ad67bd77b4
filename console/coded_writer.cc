#include "console/coded_writer.h"

#include <array>
#include <limits>

#include "console/console.h"
#include "console/screen.h"

namespace cellshow {
namespace {

uint8_t UpperCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Echo of a code that is not one: the bar and the letters that are there,
// upper-cased. A code cut off by the end of the text echoes only what it has.
void Echo(Console& console, std::string_view letters) {
  std::string echo = "|";
  for (const char c : letters) echo.push_back(static_cast<char>(UpperCase(static_cast<uint8_t>(c))));
  console.WriteText(echo);
}

void PlaceCursor(Console& console, std::string_view column_field, std::string_view row_field) {
  int column = StrToByte(column_field);
  int row = StrToByte(row_field);
  if (column == 0) column = console.CurrentColumn();
  if (row == 0) row = console.CurrentRow();
  console.MoveCursor(column, row);
}

// Acts on the code at text[p] == '|'; returns the number of characters used.
size_t ActOnCode(Console& console, std::string_view text, size_t p) {
  const std::string_view tail = text.substr(p + 1);
  if (tail.size() < 2) {
    Echo(console, tail);
    return 1 + tail.size();
  }
  const uint8_t c1 = UpperCase(static_cast<uint8_t>(tail[0]));
  const uint8_t c2 = UpperCase(static_cast<uint8_t>(tail[1]));
  const uint8_t attr = console.CurrentAttr();
  switch (c1) {
    case '0':
      if (c2 >= '0' && c2 <= '9') return console.SetCurrentAttr(c2 - '0'), 3;
      break;
    case '1':
      if (c2 >= '0' && c2 <= '5') return console.SetCurrentAttr(static_cast<uint8_t>(10 + c2 - '0')), 3;
      break;
    case 'B':
      if (const int value = HexValue(c2); value >= 0) {
        console.SetCurrentAttr(static_cast<uint8_t>(attr + 16 * value));
        return 3;
      }
      break;
    case 'C':
      if (c2 == 'L') return ClearScreen(console.pc()), 3;
      break;
    case 'N':
      if (c2 == 'L') return NewLine(console), 3;
      break;
    case 'R':
      if (c2 == 'B') return console.SetBackground(static_cast<uint8_t>(console.Random(15))), 3;
      if (c2 == 'C') return console.SetCurrentAttr(static_cast<uint8_t>(console.Random(255))), 3;
      if (c2 == 'F') return console.SetForeground(static_cast<uint8_t>(console.Random(15))), 3;
      break;
    case 'X':
      if (c2 == 'Y') {
        const std::string_view fields = tail.substr(2, 4);
        if (fields.size() < 4) {
          // Cut off: the fields that are missing are absent, so nothing moves;
          // what is there is echoed.
          Echo(console, tail.substr(0, 2));
          console.WriteText(fields);
          return 3 + fields.size();
        }
        PlaceCursor(console, fields.substr(0, 2), fields.substr(2, 2));
        return 7;
      }
      break;
    default:
      break;
  }
  Echo(console, tail.substr(0, 2));
  return 3;
}

}  // namespace

void WriteCoded(Console& console, std::string_view text) {
  if (text.find('|') == std::string_view::npos) {
    console.WriteText(text);
    return;
  }
  console.SeedRandom();
  const uint8_t saved = console.CurrentAttr();
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] != '|') {
      // A run of plain characters goes out in one write; each is drawn in the
      // attribute in force, which nothing inside the run changes.
      const size_t bar = text.find('|', p);
      const size_t end = bar == std::string_view::npos ? text.size() : bar;
      console.WriteText(text.substr(p, end - p));
      p = end;
      continue;
    }
    p += ActOnCode(console, text, p);
  }
  console.SetCurrentAttr(saved);
}

void WriteCodedLn(Console& console, std::string_view text) {
  WriteCoded(console, text);
  NewLine(console);
}

void NewLine(Console& console) { console.LineBreak(); }

std::string IntToStr(int32_t value) { return std::to_string(value); }

uint8_t StrToByte(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;
  // Accumulate the magnitude; a number that does not fit in 32 bits fails.
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const int digit = base == 16 ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return 0;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return 0;
  }
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull
                                    : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (magnitude > limit) return 0;
  const uint32_t bits = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                                 : static_cast<uint32_t>(magnitude);
  return static_cast<uint8_t>(bits & 0xFF);
}

}  // namespace cellshow
