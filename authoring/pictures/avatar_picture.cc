// Avatar (.avt): code page 437 text with the codes of AVATAR/0: ^V ^A and an
// attribute (its blink bit left off: ^V ^B turns blinking on), ^V ^C, ^D,
// ^E, ^F the cursor up, down, left and right, ^V ^G blanks to the end of the
// line, ^V ^H and a row and column (from 1) moves there, ^Y and a character
// and a count repeats the character, ^L clears the screen and the attribute
// goes back to 3 (cyan on black, as the art begins). Of the later additions,
// ^V ^Y repeats a pattern: a count of characters, those characters, and how
// many times; the others (insert mode, scrolling an area, clearing or
// filling one, deleting a character) are skipped with a warning. The files
// carry ANSI sequences too, so the rest is read as ANSI art is (the parser
// and interpreter of authoring/pictures/ansi_parser.h and
// ansi_interpreter.h), each code given to the interpreter as the sequence it
// stands for; a code's own bytes (an attribute of 1Bh, a row of 0Ah) are
// never taken for text or a sequence. The text ends at an end-of-file byte
// or a SAUCE record, whose width sets where lines wrap.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/ansi_interpreter.h"
#include "authoring/pictures/ansi_parser.h"
#include "authoring/pictures/code_sequences.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr uint8_t kClear = 0x0C;
constexpr uint8_t kRepeat = 0x19;
constexpr uint8_t kCommand = 0x16;
constexpr uint8_t kStartAttribute = 0x03;

struct Skipped {
  size_t offset = 0;
  int count = 0;
};

class AvatarReader {
 public:
  AvatarReader(std::span<const uint8_t> data, int width)
      : data_(data), parser_(data, TextEncoding::kCp437), interpreter_(width, WrapRule::kImmediate) {}

  void Read() {
    AnsiEvent event;
    event.kind = AnsiEventKind::kPrint;
    SetAttribute(event, kStartAttribute);
    while (parser_.Next(event)) {
      if (event.kind != AnsiEventKind::kPrint || !IsCode(event.character)) {
        interpreter_.Apply(event);
        continue;
      }
      at_ = event.offset + 1;
      if (event.character == kCommand) {
        Command(event);
      } else if (event.character == kRepeat) {
        const uint8_t character = Byte(event);
        const uint8_t count = Byte(event);
        for (int i = 0; i < count; ++i) Print(event, character);
      } else {
        Apply(event, 'J', {2});
        SetAttribute(event, kStartAttribute);
      }
      parser_.SkipTo(at_);
    }
  }

  AnsiInterpreter& interpreter() { return interpreter_; }
  const std::map<std::string, Skipped>& skipped() const { return skipped_; }

 private:
  static bool IsCode(uint8_t c) { return c == kCommand || c == kRepeat || c == kClear; }

  uint8_t Byte(const AnsiEvent& code) {
    if (at_ >= data_.size()) {
      throw ToolError("ends inside the code at byte offset " + std::to_string(code.offset));
    }
    return data_[at_++];
  }

  void Apply(const AnsiEvent& code, uint8_t final_byte, const std::vector<int>& parameters) {
    interpreter_.Apply(SequenceAt(code, final_byte, parameters));
  }
  void SetAttribute(const AnsiEvent& code, uint8_t attribute) {
    interpreter_.Apply(AttributeSequenceAt(code, attribute));
  }
  void Print(const AnsiEvent& code, uint8_t character) {
    interpreter_.Apply(PrintAt(code, character));
  }

  void Skip(const AnsiEvent& code, int parameter_bytes, const std::string& what) {
    for (int i = 0; i < parameter_bytes; ++i) Byte(code);
    Skipped& skipped = skipped_[what];
    if (skipped.count++ == 0) skipped.offset = code.offset;
  }

  void Command(const AnsiEvent& code) {
    const uint8_t command = Byte(code);
    switch (command) {
      case 0x01: attribute_ = Byte(code) & 0x7F, SetAttribute(code, attribute_); break;
      case 0x02: attribute_ |= 0x80, SetAttribute(code, attribute_); break;
      case 0x03: Apply(code, 'A', {1}); break;
      case 0x04: Apply(code, 'B', {1}); break;
      case 0x05: Apply(code, 'D', {1}); break;
      case 0x06: Apply(code, 'C', {1}); break;
      case 0x07: Apply(code, 'K', {0}); break;
      case 0x08: {
        const uint8_t row = Byte(code);
        const uint8_t column = Byte(code);
        Apply(code, 'H', {std::max(1, int{row}), std::max(1, int{column})});
        break;
      }
      case 0x09: Skip(code, 0, "^V ^I (insert mode)"); break;
      case 0x0A: Skip(code, 5, "^V ^J (scrolling an area up)"); break;
      case 0x0B: Skip(code, 5, "^V ^K (scrolling an area down)"); break;
      case 0x0C: Skip(code, 3, "^V ^L (clearing an area)"); break;
      case 0x0D: Skip(code, 4, "^V ^M (filling an area)"); break;
      case 0x0E: Skip(code, 0, "^V ^N (deleting a character)"); break;
      case 0x19: RepeatPattern(code); break;
      default: Skip(code, 0, "^V followed by " + std::to_string(command) + ", which is no Avatar code,"); break;
    }
    if (command == 0x0C) attribute_ = kStartAttribute;
  }

  void RepeatPattern(const AnsiEvent& code) {
    const uint8_t length = Byte(code);
    const size_t pattern = at_;
    for (int i = 0; i < length; ++i) Byte(code);
    const uint8_t times = Byte(code);
    for (int t = 0; t < times; ++t) {
      for (size_t i = 0; i < length; ++i) Print(code, data_[pattern + i]);
    }
  }

  std::span<const uint8_t> data_;
  AnsiParser parser_;
  AnsiInterpreter interpreter_;
  size_t at_ = 0;  // the next byte of the code being read
  uint8_t attribute_ = kStartAttribute;
  std::map<std::string, Skipped> skipped_;
};

}  // namespace

DecodedPicture DecodeAvatarPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  const int width = ArtColumns(split, options);
  AvatarReader reader(split.data, width);
  reader.Read();
  AnsiInterpreter& interpreter = reader.interpreter();
  DecodedPicture picture;
  if (interpreter.canvas().cut()) WarnIfCut(width, picture);
  // The codes skipped and the interpreter's notes, in the order of the file.
  std::vector<std::pair<size_t, std::string>> skipped;
  for (const auto& [what, first] : reader.skipped()) {
    skipped.emplace_back(
        first.offset,
        "byte offset " + std::to_string(first.offset) + ": " + what + " was skipped" +
            (first.count > 1 ? " (and " + std::to_string(first.count - 1) + " more like it)" : ""));
  }
  std::sort(skipped.begin(), skipped.end());
  for (auto& [offset, warning] : skipped) picture.warnings.push_back(std::move(warning));
  for (std::string& warning : interpreter.Warnings()) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or((split.sauce && split.sauce->IceColors()) ||
                                                   interpreter.ice_requested());
  picture.bright_background_colours = interpreter.bright_background_drawn();
  picture.cells = std::move(interpreter.canvas().cells());
  return picture;
}

}  // namespace cellshow
