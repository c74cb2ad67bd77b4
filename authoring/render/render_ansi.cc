// ANSI art of a subject, as the scene's tools read it: code page 437 bytes,
// SGR colour codes (30-37 and 40-47 in ANSI order, 1 for a bright
// foreground, 5 for attribute bit 7), rows of 80 cells that wrap by
// themselves, a shorter row (its trailing blanks left out) ended by CR LF;
// then the end-of-file byte and a SAUCE record: 80 columns, the rows, iCE
// colours when bit 7 is a bright background, the letter spacing and the
// font.
//
// Six bytes cannot stand for their glyphs in ANSI art, because readers act
// on them: backspace, tab, line feed, carriage return, the end-of-file byte
// and escape. Such cells are written as blanks in their colours, and
// counted.

#include <array>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/pictures/sauce_writer.h"
#include "authoring/render/render.h"

namespace cellshow {
namespace {

constexpr int64_t kRowsPerRead = 256;
constexpr int kMaxSauceRows = 0xFFFF;

// PC colour numbers (blue first) to ANSI ones (red first).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool CarriedByAnsi(uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1A:
    case 0x1B:
      return false;
    default:
      return true;
  }
}

// A blank that any reader fills in by itself: the cell of a cleared screen.
bool Untouched(const uint8_t* cell) { return cell[0] == 0x20 && cell[1] == 0x07; }

class AnsiPen {
 public:
  // The SGR sequence that takes the pen from its attribute to `attribute`.
  // Bold and blink can only be turned off by a reset, which the scene's
  // readers all know.
  void MoveTo(uint8_t attribute, std::string& out) {
    if (attribute == attribute_) return;
    const bool bold = (attribute & 0x08) != 0;
    const bool blink = (attribute & 0x80) != 0;
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    std::string codes;
    auto add = [&codes](int code) {
      if (!codes.empty()) codes += ';';
      codes += std::to_string(code);
    };
    const bool reset = (bold_ && !bold) || (blink_ && !blink);
    if (reset) {
      add(0);
      bold_ = blink_ = false;
      foreground_ = 7;
      background_ = 0;
    }
    if (bold && !bold_) add(1);
    if (blink && !blink_) add(5);
    if (foreground != foreground_) add(30 + kPcToAnsi[static_cast<size_t>(foreground)]);
    if (background != background_) add(40 + kPcToAnsi[static_cast<size_t>(background)]);
    bold_ = bold;
    blink_ = blink;
    foreground_ = foreground;
    background_ = background;
    attribute_ = attribute;
    if (!codes.empty()) out += "\x1B[" + codes + "m";
  }

 private:
  uint8_t attribute_ = 0x07;  // what a reader starts with
  bool bold_ = false;
  bool blink_ = false;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace

AnsiReport RenderAnsi(RenderSubject& subject, const RenderStyle& style, ByteSink& out) {
  const int64_t rows = subject.rows->Count();
  if (rows == 0) throw ToolError("there are no rows to write");
  AnsiReport report;
  AnsiPen pen;
  std::string text = "\x1B[0m";
  std::vector<uint8_t> cells(static_cast<size_t>(kRowsPerRead) * kRowBytes);
  bool previous_full = false;
  for (int64_t first = 0; first < rows; first += kRowsPerRead) {
    const int64_t count = std::min(kRowsPerRead, rows - first);
    subject.rows->Read(first, count, cells.data());
    for (int64_t r = 0; r < count; ++r) {
      const uint8_t* row = cells.data() + r * kRowBytes;
      int used = kScreenColumns;
      while (used > 0 && Untouched(row + (used - 1) * 2)) --used;
      for (int column = 0; column < used; ++column) {
        uint8_t character = row[column * 2];
        pen.MoveTo(row[column * 2 + 1], text);
        if (!CarriedByAnsi(character)) {
          character = 0x20;
          ++report.blanked_cells;
        }
        text += static_cast<char>(character);
      }
      if (used < kScreenColumns) {
        // A line end in the default colours, so that no reader paints the
        // rest of the row.
        pen.MoveTo(0x07, text);
        // Right after a full row, readers differ on whether a bare line end
        // adds a row (the cursor wrapped already) or not (the wrap waits for
        // a character): a blank first makes both read one row.
        if (used == 0 && previous_full) text += ' ';
        text += "\r\n";
      }
      previous_full = used == kScreenColumns;
    }
    out.Write(text);
    text.clear();
  }
  pen.MoveTo(0x07, text);
  text += "\x1B[0m";
  out.Write(text);
  const uint32_t data_bytes = static_cast<uint32_t>(std::min<uint64_t>(out.size(), 0xFFFFFFFFu));

  SauceFields sauce;
  sauce.record.data_type = 1;  // character
  sauce.record.file_type = 1;  // ANSi
  sauce.record.width = kScreenColumns;
  sauce.record.height = static_cast<uint16_t>(std::min<int64_t>(rows, kMaxSauceRows));
  const bool bright = Bit7For(subject, style) == pixels::Bit7::kBrightBackground;
  sauce.record.flags = static_cast<uint8_t>(
      (bright ? kSauceIceColours : 0) |
      (style.font_width == pixels::FontWidth::kNine ? kSauceNinePixelFont : kSauceEightPixelFont));
  sauce.record.font = "IBM VGA";
  std::string problem;
  sauce.title = Utf8ToCp437(subject.title, &problem).value_or("");
  sauce.date = SauceDateToday();
  sauce.file_size = data_bytes;
  const std::array<uint8_t, kSauceBytes> record = EncodeSauce(sauce);
  const uint8_t end_of_file = 0x1A;
  out.Write(std::span(&end_of_file, 1));
  out.Write(record);
  return report;
}

}  // namespace cellshow
