// PCBoard (.pcb): code page 437 text whose colours are @X codes, "@X" and
// two hex digits, the background's and the foreground's (the attribute byte
// as it stands: @X1F is bright white on blue). @CLS@ clears the screen and
// @POS:n@ moves to column n. Lines end in CR LF; the text ends at an
// end-of-file byte or a SAUCE record, whose width sets where lines wrap.
// Anything else that starts with @ is text, as PCBoard's own macros (a
// caller's name, say) have no meaning in a picture; escape sequences are
// skipped with a warning.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/stream_canvas.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

constexpr uint8_t kEscape = 0x1B;

std::optional<int> HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

class PcBoardReader {
 public:
  PcBoardReader(std::string_view text, int width) : text_(text), canvas_(width) {}

  void Read() {
    while (at_ < text_.size()) {
      if (text_[at_] == '@' && Code()) continue;
      Character(static_cast<uint8_t>(text_[at_++]));
    }
  }

  StreamCanvas& canvas() { return canvas_; }
  int escapes() const { return escapes_; }
  size_t first_escape() const { return first_escape_; }

 private:
  // The code at `at_`, when there is one: taken, and true.
  bool Code() {
    const std::string_view rest = text_.substr(at_);
    if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x')) {
      const auto background = HexDigit(static_cast<uint8_t>(rest[2]));
      const auto foreground = HexDigit(static_cast<uint8_t>(rest[3]));
      if (background && foreground) {
        attribute_ = static_cast<uint8_t>(*background << 4 | *foreground);
        at_ += 4;
        return true;
      }
    }
    if (StartsWithNoCase(rest, "@CLS@")) {
      canvas_.Clear();
      at_ += 5;
      return true;
    }
    if (StartsWithNoCase(rest, "@POS:")) {
      size_t end = 5;
      int column = 0;
      while (end < rest.size() && end < 9 && std::isdigit(static_cast<unsigned char>(rest[end]))) {
        column = column * 10 + (rest[end++] - '0');
      }
      if (end > 5 && end < rest.size() && rest[end] == '@') {
        canvas_.MoveTo(canvas_.row(), std::max(1, column) - 1);
        at_ += end + 1;
        return true;
      }
    }
    return false;
  }

  void Character(uint8_t c) {
    switch (c) {
      case '\r': canvas_.CarriageReturn(); break;
      case '\n': canvas_.LineFeed(); break;
      case '\t': canvas_.Tab(); break;
      case '\b': canvas_.Backspace(); break;
      case kEscape:
        if (escapes_++ == 0) first_escape_ = at_ - 1;
        break;
      default: canvas_.Draw(c, attribute_); break;
    }
  }

  std::string_view text_;
  StreamCanvas canvas_;
  size_t at_ = 0;
  uint8_t attribute_ = kBlankAttr;
  int escapes_ = 0;
  size_t first_escape_ = 0;
};

}  // namespace

DecodedPicture DecodePcBoardPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  PcBoardReader reader(
      std::string_view(reinterpret_cast<const char*>(split.data.data()), split.data.size()),
      ArtColumns(split, options));
  reader.Read();
  DecodedPicture picture = reader.canvas().TakePicture();
  if (reader.escapes() > 0) {
    picture.warnings.push_back(
        "byte offset " + std::to_string(reader.first_escape()) +
        ": an escape byte (1Bh), which PCBoard pictures do not use, was skipped, and what "
        "follows it drawn as text" +
        (reader.escapes() > 1 ? " (and " + std::to_string(reader.escapes() - 1) + " more)" : ""));
  }
  picture.ice_colors = options.ice_colors.value_or(split.sauce && split.sauce->IceColors());
  return picture;
}

}  // namespace cellshow
