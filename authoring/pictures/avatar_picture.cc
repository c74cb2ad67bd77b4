// Avatar (.avt): code page 437 text with the codes of AVATAR/0: ^V ^A and an
// attribute (its blink bit left off: ^V ^B turns blinking on), ^V ^C, ^D,
// ^E, ^F the cursor up, down, left and right, ^V ^G blanks to the end of the
// line, ^V ^H and a row and column (from 1) moves there, ^Y and a character
// and a count repeats the character, ^L clears the screen (and the
// attribute goes back to 3, cyan on black, as the protocol begins). Of the
// later additions, ^V ^Y repeats a pattern: a count of characters, those
// characters, and how many times; the others (insert mode, scrolling an
// area, clearing or filling one, deleting a character) are skipped with a
// warning. The text ends at an end-of-file byte or a SAUCE record, whose
// width sets where lines wrap.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/stream_canvas.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr uint8_t kClear = 0x0C;
constexpr uint8_t kRepeat = 0x19;
constexpr uint8_t kCommand = 0x16;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kStartAttribute = 0x03;

struct Skipped {
  size_t offset = 0;
  int count = 0;
};

class AvatarReader {
 public:
  AvatarReader(std::span<const uint8_t> data, int width) : data_(data), canvas_(width) {}

  void Read() {
    while (at_ < data_.size()) {
      const size_t start = at_;
      const uint8_t c = data_[at_++];
      switch (c) {
        case kCommand: Command(start); break;
        case kRepeat: {
          const uint8_t character = Byte(start);
          const uint8_t count = Byte(start);
          for (int i = 0; i < count; ++i) canvas_.Draw(character, attribute_);
          break;
        }
        case kClear:
          canvas_.Clear();
          attribute_ = kStartAttribute;
          break;
        case '\r': canvas_.CarriageReturn(); break;
        case '\n': canvas_.LineFeed(); break;
        case '\t': canvas_.Tab(); break;
        case '\b': canvas_.Backspace(); break;
        case kEscape: Skip(start, "an escape byte (1Bh), which Avatar pictures do not use,"); break;
        default: canvas_.Draw(c, attribute_); break;
      }
    }
  }

  StreamCanvas& canvas() { return canvas_; }
  const std::map<std::string, Skipped>& skipped() const { return skipped_; }

 private:
  uint8_t Byte(size_t code_at) {
    if (at_ >= data_.size()) {
      throw ToolError("ends inside the code at byte offset " + std::to_string(code_at));
    }
    return data_[at_++];
  }

  void Skip(size_t offset, const std::string& what) {
    Skipped& skipped = skipped_[what];
    if (skipped.count++ == 0) skipped.offset = offset;
  }

  // Skips `bytes` parameters of a code that is not drawn.
  void SkipCode(size_t start, int bytes, const std::string& what) {
    for (int i = 0; i < bytes; ++i) Byte(start);
    Skip(start, what);
  }

  void Command(size_t start) {
    const uint8_t command = Byte(start);
    switch (command) {
      case 0x01: attribute_ = Byte(start) & 0x7F; break;
      case 0x02: attribute_ |= 0x80; break;
      case 0x03: canvas_.MoveBy(-1, 0); break;
      case 0x04: canvas_.MoveBy(1, 0); break;
      case 0x05: canvas_.MoveBy(0, -1); break;
      case 0x06: canvas_.MoveBy(0, 1); break;
      case 0x07: canvas_.EraseToLineEnd(attribute_); break;
      case 0x08: {
        const uint8_t row = Byte(start);
        const uint8_t column = Byte(start);
        canvas_.MoveTo(std::max(1, int{row}) - 1, std::max(1, int{column}) - 1);
        break;
      }
      case 0x09: SkipCode(start, 0, "^V ^I (insert mode)"); break;
      case 0x0A: SkipCode(start, 5, "^V ^J (scrolling an area up)"); break;
      case 0x0B: SkipCode(start, 5, "^V ^K (scrolling an area down)"); break;
      case 0x0C: SkipCode(start, 3, "^V ^L (clearing an area)"); break;
      case 0x0D: SkipCode(start, 4, "^V ^M (filling an area)"); break;
      case 0x0E: SkipCode(start, 0, "^V ^N (deleting a character)"); break;
      case 0x19: RepeatPattern(start); break;
      default:
        Skip(start, "^V followed by " + std::to_string(command) + ", which is no Avatar code");
        break;
    }
  }

  void RepeatPattern(size_t start) {
    const uint8_t length = Byte(start);
    const size_t pattern = at_;
    for (int i = 0; i < length; ++i) Byte(start);
    const uint8_t times = Byte(start);
    for (int t = 0; t < times; ++t) {
      for (size_t i = 0; i < length; ++i) canvas_.Draw(data_[pattern + i], attribute_);
    }
  }

  std::span<const uint8_t> data_;
  StreamCanvas canvas_;
  size_t at_ = 0;
  uint8_t attribute_ = kStartAttribute;
  std::map<std::string, Skipped> skipped_;
};

}  // namespace

DecodedPicture DecodeAvatarPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  AvatarReader reader(split.data, ArtColumns(split, options));
  reader.Read();
  DecodedPicture picture = reader.canvas().TakePicture();
  // In the order of the file.
  std::vector<std::pair<size_t, std::string>> skipped;
  for (const auto& [what, first] : reader.skipped()) {
    skipped.emplace_back(
        first.offset,
        "byte offset " + std::to_string(first.offset) + ": " + what + " was skipped" +
            (first.count > 1 ? " (and " + std::to_string(first.count - 1) + " more like it)" : ""));
  }
  std::sort(skipped.begin(), skipped.end());
  for (auto& [offset, warning] : skipped) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or(split.sauce && split.sauce->IceColors());
  return picture;
}

}  // namespace cellshow
