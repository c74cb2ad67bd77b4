// TundraDraw (.tnd): a header of 18h and "TUNDRA24", then a stream of
// characters, drawn left to right in rows of 80 (or the SAUCE record's
// width), and four codes: 01h and two 32-bit big-endian numbers, the row and
// the column to move to; 02h, a character and a 24-bit colour (as a 32-bit
// number, 00RRGGBBh) that it is drawn in and that stays the foreground; 04h
// the same for the background; 06h a character, the foreground and the
// background. Colours are brought to the nearest of the 16 text colours,
// with one warning; the editor drew any background, so the art is marked for
// bright backgrounds.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/colour_match.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/ansi_interpreter.h"
#include "authoring/pictures/wide_rows.h"
#include "platform/dac_colour.h"

namespace cellshow {
namespace {

constexpr size_t kHeaderBytes = 9;
constexpr uint8_t kPosition = 0x01;
constexpr uint8_t kForeground = 0x02;
constexpr uint8_t kBackground = 0x04;
constexpr uint8_t kBoth = 0x06;

class TundraReader {
 public:
  TundraReader(std::span<const uint8_t> data, int width) : data_(data), canvas_(width) {}

  void Read() {
    while (at_ < data_.size()) {
      const size_t start = at_;
      const uint8_t code = data_[at_++];
      switch (code) {
        case kPosition: {
          const uint32_t row = Number(start);
          const uint32_t column = Number(start);
          row_ = row;  // drawing there is refused past the rows a picture may have
          column_ = static_cast<int>(std::min<int64_t>(column, canvas_.width() - 1));
          break;
        }
        case kForeground:
        case kBackground:
        case kBoth: {
          const uint8_t character = Byte(start);
          if (code != kBackground) foreground_ = Colour(start);
          if (code != kForeground) background_ = Colour(start);
          Draw(character);
          break;
        }
        default: Draw(code); break;
      }
    }
  }

  AnsiCanvas& canvas() { return canvas_; }
  int mapped() const { return mapped_; }
  size_t first_mapped() const { return first_mapped_; }
  bool bright_background() const { return bright_background_; }

 private:
  // Left to right at the art's width: a character in the last column moves
  // the cursor to the next line at once, as the scene's viewers do.
  void Draw(uint8_t character) {
    canvas_.Put(row_, column_, character, Attribute());
    if (++column_ < canvas_.width()) return;
    column_ = 0;
    ++row_;
  }

  uint8_t Byte(size_t code_at) {
    if (at_ >= data_.size()) {
      throw ToolError("ends inside the code at byte offset " + std::to_string(kHeaderBytes + code_at));
    }
    return data_[at_++];
  }
  uint32_t Number(size_t code_at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte(code_at);
    return value;
  }
  uint8_t Colour(size_t code_at) {
    const uint32_t value = Number(code_at);
    const Rgb rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value)};
    const uint8_t colour = NearestTextColour(rgb);
    if (TextColourRgb(StandardVgaPalette(), colour) != rgb && mapped_++ == 0) {
      first_mapped_ = kHeaderBytes + code_at;
    }
    return colour;
  }
  uint8_t Attribute() {
    if (background_ >= 8) bright_background_ = true;
    return static_cast<uint8_t>(background_ << 4 | foreground_);
  }

  std::span<const uint8_t> data_;
  AnsiCanvas canvas_;
  int64_t row_ = 0;
  int column_ = 0;
  size_t at_ = 0;
  uint8_t foreground_ = 7;
  uint8_t background_ = 0;
  int mapped_ = 0;
  size_t first_mapped_ = 0;
  bool bright_background_ = false;
};

}  // namespace

DecodedPicture DecodeTundraPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauceBinary(bytes);
  std::span<const uint8_t> data = split.data;
  if (data.size() < kHeaderBytes || data[0] != 0x18 || std::memcmp(data.data() + 1, "TUNDRA24", 8) != 0) {
    throw ToolError("is not a TundraDraw file: it does not start with 18h and \"TUNDRA24\"");
  }
  data = data.subspan(kHeaderBytes);
  // The end-of-file byte that editors put before the record.
  if (split.sauce && !data.empty() && data.back() == 0x1A) data = data.first(data.size() - 1);
  TundraReader reader(data, ArtColumns(split, options));
  reader.Read();
  DecodedPicture picture;
  AnsiCanvas& canvas = reader.canvas();
  if (canvas.cut()) WarnIfCut(canvas.width(), picture);
  if (reader.mapped() > 0) {
    picture.warnings.push_back(
        "byte offset " + std::to_string(reader.first_mapped()) +
        ": 24-bit colours were mapped to the nearest of the 16 text colours" +
        (reader.mapped() > 1 ? " (and " + std::to_string(reader.mapped() - 1) + " more like them)"
                             : ""));
  }
  picture.ice_colors = options.ice_colors.value_or(true);
  picture.bright_background_colours = reader.bright_background();
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
