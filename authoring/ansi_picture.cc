// ANSI art: code page 437 text with escape sequences for colour (SGR) and the
// cursor movements that art uses, drawn onto a canvas 80 cells wide that grows
// downwards. A character written in the last column wraps the cursor to the
// next line at once; a line feed also returns to the first column.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "authoring/picture.h"
#include "authoring/sauce.h"
#include "authoring/tool_error.h"

namespace cellshow {
namespace {

// Turns ANSI art into rows of character and attribute bytes. DecodeAnsiPicture splits off the
// SAUCE record, takes width, height and background mode from it when it describes character art,
// and gives the remaining bytes to an AnsiReader. The reader goes through them once, moving a
// cursor and changing a pen, and writes cells through a Canvas that adds blank rows as they are
// reached. The art's width decides where lines wrap, but stored rows stay kScreenColumns wide, so
// wider art is read in full and cut.
constexpr uint8_t kEsc = 0x1B;
constexpr int kTabStop = 8;
constexpr int kMaxParameters = 16;
// Applied at each digit, so the next step is at most 1,000,000 * 10 + 9 and fits an int however
// long the number is.
constexpr int kParameterLimit = 1'000'000;

// ANSI colour numbers (red first) to PC colour numbers (blue first).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  uint8_t foreground = 7;  // 0-15
  uint8_t background = 0;  // 0-15
  bool bold = false;       // bright foreground
  bool blink = false;      // attribute bit 7: blinking, or a bright background
  bool reverse = false;

  // Bold and blink come after the swap and so act on the colours as shown: foreground 4 on
  // background 0 with reverse and bold gives foreground 0 | 8 = 8 on background 4, the byte 0x48.
  uint8_t Attribute() const {
    uint8_t fg = foreground;
    uint8_t bg = background;
    if (reverse) std::swap(fg, bg);
    if (bold) fg |= 0x08;
    if (blink) bg |= 0x08;
    return static_cast<uint8_t>((fg & 0x0F) | (bg & 0x0F) << 4);
  }
};

// width_ does not size the storage; it tells the reader where to wrap.
class Canvas {
 public:
  explicit Canvas(int width) : width_(width) {}

  int width() const { return width_; }
  int rows() const { return rows_; }
  std::vector<uint8_t>& cells() { return cells_; }

  // Makes row `row` (0-based) exist.
  void Reach(int row) {
    if (row < rows_) return;
    if (row >= kMaxPictureRows) {
      throw ToolError("draws below row " + std::to_string(kMaxPictureRows) +
                      ", more rows than a picture may have");
    }
    // Reaching row 9 with 4 rows present appends 9 + 1 - 4 = 6 blank rows.
    const std::vector<uint8_t> blank = BlankRows(row + 1 - rows_);
    cells_.insert(cells_.end(), blank.begin(), blank.end());
    rows_ = row + 1;
  }
  // The column test comes before Reach, so a cut cell adds no row. It also keeps the write from
  // running into the following row's bytes.
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    if (column >= kScreenColumns) {
      cut_ = true;
      return;
    }
    Reach(row);
    const size_t at = static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * 2;
    cells_[at] = character;
    cells_[at + 1] = attribute;
  }
  // Keeps the row count: clearing the screen does not make the picture shorter.
  void Clear() {
    const std::vector<uint8_t> blank = BlankRows(rows_);
    cells_ = blank;
  }
  bool cut() const { return cut_; }

 private:
  int width_;
  int rows_ = 0;
  std::vector<uint8_t> cells_;
  bool cut_ = false;
};

// Between steps row_ stays from 0 to kMaxPictureRows - 1 and column_ from 0 to the width less 1.
// Code that sets either must keep this, since Put does not check for negative values.
class AnsiReader {
 public:
  AnsiReader(std::span<const uint8_t> data, int width) : data_(data), canvas_(width) {}

  // The canvas is a member, so the reader must outlive the returned reference.
  Canvas& Read() {
    while (at_ < data_.size()) Step();
    return canvas_;
  }
  bool ice_requested() const { return ice_requested_; }

 private:
  void Step() {
    const uint8_t byte = data_[at_++];
    switch (byte) {
      case kEsc:
        Escape();
        break;
      case '\r':
        column_ = 0;
        break;
      case '\n':
        column_ = 0;
        MoveRow(1);
        break;
      case '\t': {
        // From column 3 the next stop is (3 / 8 + 1) * 8 = 8. From column 72 of 80 it is 80, which
        // is past the edge and wraps. No cells are written on the way.
        const int next = (column_ / kTabStop + 1) * kTabStop;
        if (next >= canvas_.width()) {
          column_ = 0;
          MoveRow(1);
        } else {
          column_ = next;
        }
        break;
      }
      default:
        Draw(byte);
        break;
    }
  }

  void Draw(uint8_t character) {
    canvas_.Put(row_, column_, character, pen_.Attribute());
    if (++column_ >= canvas_.width()) {
      column_ = 0;
      MoveRow(1);
    }
  }

  // Upward moves stop at row 0, but moving below the limit is an error. The cursor may stand on a
  // row that does not exist yet; Put creates it when something is drawn there.
  void MoveRow(int64_t rows) {
    const int64_t target = std::max<int64_t>(0, int64_t{row_} + rows);
    if (target >= kMaxPictureRows) {
      throw ToolError("moves the cursor below row " + std::to_string(kMaxPictureRows) +
                      ", more rows than a picture may have");
    }
    row_ = static_cast<int>(target);
  }

  // Stops at either edge without wrapping: column 78 of 80 moved by 5 ends at 79.
  void MoveColumn(int64_t columns) {
    column_ = static_cast<int>(std::clamp<int64_t>(int64_t{column_} + columns, 0,
                                                   canvas_.width() - 1));
  }

  // ESC, then "[" and a control sequence; other escapes are skipped.
  void Escape() {
    if (at_ >= data_.size() || data_[at_] != '[') return;
    ++at_;
    bool private_mode = false;
    if (at_ < data_.size() && data_[at_] == '?') {
      private_mode = true;
      ++at_;
    }
    std::vector<int> parameters;
    int current = -1;  // -1: not given
    // Bytes from 0x20 to 0x3F other than digits and semicolons match no branch and are passed
    // over. A sequence that the data's end cuts short has no effect.
    while (at_ < data_.size()) {
      const uint8_t byte = data_[at_++];
      if (byte >= '0' && byte <= '9') {
        current = std::min(kParameterLimit, (current < 0 ? 0 : current) * 10 + (byte - '0'));
      } else if (byte == ';') {
        if (parameters.size() < kMaxParameters) parameters.push_back(current);
        current = -1;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        // The last value has no semicolon after it, so it is stored here. A bare ESC [ m thus
        // passes one -1, which SelectGraphicRendition takes as 0, a reset.
        if (parameters.size() < kMaxParameters) parameters.push_back(current);
        Control(byte, parameters, private_mode);
        return;
      } else if (byte < 0x20 || byte > 0x7E) {
        // Not a control sequence after all: draw this byte as it stands.
        --at_;
        return;
      }
    }
  }

  // The fallback replaces a missing value, not a given 0; callers that want 0 to mean 1 apply
  // std::max themselves.
  static int Param(const std::vector<int>& parameters, size_t index, int fallback) {
    if (index >= parameters.size() || parameters[index] < 0) return fallback;
    return parameters[index];
  }
  // Counts for cursor moves: missing or 0 means 1.
  static int Count(const std::vector<int>& parameters) {
    return std::max(1, Param(parameters, 0, 1));
  }

  void Control(uint8_t final_byte, const std::vector<int>& parameters, bool private_mode) {
    if (private_mode) {
      // ?33h / ?33l: bright backgrounds on or off, as some art files ask.
      if (Param(parameters, 0, 0) == 33 && (final_byte == 'h' || final_byte == 'l')) {
        ice_requested_ = final_byte == 'h';
      }
      // Unknown private modes stop here too, so that their final byte is not acted on as an
      // ordinary control: ?2J must not clear the canvas.
      return;
    }
    switch (final_byte) {
      case 'A': MoveRow(-int64_t{Count(parameters)}); break;
      case 'B': MoveRow(Count(parameters)); break;
      case 'C': MoveColumn(Count(parameters)); break;
      case 'D': MoveColumn(-int64_t{Count(parameters)}); break;
      case 'H':
      case 'f':
        // Positions count from 1, so 5;10 leads to row_ 4 and column_ 9. Starting from row 0 makes
        // the relative MoveRow absolute while keeping its limit check.
        row_ = 0;
        MoveRow(std::max(1, Param(parameters, 0, 1)) - 1);
        column_ = std::clamp(Param(parameters, 1, 1), 1, canvas_.width()) - 1;
        break;
      case 's': saved_row_ = row_, saved_column_ = column_; break;
      case 'u': row_ = saved_row_, column_ = saved_column_; break;
      case 'J':
        if (Param(parameters, 0, 0) == 2) {
          canvas_.Clear();
          row_ = 0, column_ = 0;
        }
        break;
      case 'K': EraseInLine(Param(parameters, 0, 0)); break;
      case 'm': SelectGraphicRendition(parameters); break;
      default: break;  // other controls change nothing a picture keeps
    }
  }

  // Both ranges include the cursor's cell: at column 10 of 80, mode 0 blanks 10 to 79 and mode 1
  // blanks 0 to 10. The blanks take the pen's current colours, and the cursor stays put.
  void EraseInLine(int mode) {
    int from = column_;
    int to = canvas_.width() - 1;
    if (mode == 1) from = 0, to = column_;
    if (mode == 2) from = 0;
    for (int column = from; column <= to; ++column) {
      canvas_.Put(row_, column, kBlankChar, pen_.Attribute());
    }
  }

  void SelectGraphicRendition(const std::vector<int>& parameters) {
    // Codes apply from left to right: 0;1;31 resets the pen, sets bold, then picks foreground
    // kAnsiToPc[1] = 4.
    for (const int given : parameters) {
      const int code = given < 0 ? 0 : given;
      if (code == 0) {
        pen_ = Pen{};
      } else if (code == 1) {
        pen_.bold = true;
      } else if (code == 5 || code == 6) {
        pen_.blink = true;
      } else if (code == 7) {
        pen_.reverse = true;
      } else if (code == 21 || code == 22) {
        pen_.bold = false;
      } else if (code == 25) {
        pen_.blink = false;
      } else if (code == 27) {
        pen_.reverse = false;
      } else if (code >= 30 && code <= 37) {
        pen_.foreground = kAnsiToPc[code - 30];
      } else if (code == 39) {
        pen_.foreground = 7;
      } else if (code >= 40 && code <= 47) {
        pen_.background = kAnsiToPc[code - 40];
      } else if (code == 49) {
        pen_.background = 0;
      } else if (code >= 90 && code <= 97) {
        // The bright bit goes into the colour itself, so code 22 does not dim it as it does bold:
        // 91 gives 4 | 8 = 12.
        pen_.foreground = static_cast<uint8_t>(kAnsiToPc[code - 90] | 0x08);
      } else if (code >= 100 && code <= 107) {
        pen_.background = static_cast<uint8_t>(kAnsiToPc[code - 100] | 0x08);
      }
    }
  }

  std::span<const uint8_t> data_;
  size_t at_ = 0;
  Canvas canvas_;
  Pen pen_;
  int row_ = 0;
  int column_ = 0;
  int saved_row_ = 0;
  int saved_column_ = 0;
  bool ice_requested_ = false;
};

}  // namespace

DecodedPicture DecodeAnsiPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  DecodedPicture picture;
  int width = kScreenColumns;
  int height = 0;
  bool ice = false;
  if (split.sauce && split.sauce->IsCharacterArt()) {
    if (split.sauce->width > 0) width = split.sauce->width;
    // The cap keeps the Reach call below within the row limit.
    height = std::min<int>(split.sauce->height, kMaxPictureRows);
    ice = split.sauce->IceColors();
  }
  AnsiReader reader(split.data, width);
  Canvas& canvas = reader.Read();
  // The recorded height can add blank rows but not remove drawn ones: 25 with 20 rows drawn adds
  // five.
  if (height > canvas.rows()) canvas.Reach(height - 1);
  if (canvas.cut()) {
    picture.warnings.push_back("is " + std::to_string(width) +
                               " columns wide; the columns after 80 are cut");
  }
  // A choice in the options wins, even when it is false; without one, either the SAUCE flag or the
  // art's own last ?33 request turns it on.
  picture.ice_colors = options.ice_colors.value_or(ice || reader.ice_requested());
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
