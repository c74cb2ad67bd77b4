// ANSI art: code page 437 (or UTF-8) text with escape sequences for colour
// (SGR) and the cursor movements that art uses, drawn onto a canvas 80 cells
// wide that grows downwards.
//
// Wrapping follows the scene's viewers by default: a character written in
// the last column moves the cursor to the next line at once, so a line of
// exactly 80 characters followed by CR LF leaves an empty row. The terminal
// rule (WrapRule::kDeferred) waits for the next character instead. ESC[?7l
// turns wrapping off (the last column is overwritten), ESC[?7h back on.
//
// Anything the reader does not understand is reported once, with the byte
// offset where it first appears, never dropped in silence.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/pictures/colour_match.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr int kTabStop = 8;
constexpr int kMaxParameters = 16;
constexpr int kParameterLimit = 1'000'000;
constexpr size_t kShownSequenceBytes = 24;

// ANSI colour numbers (red first) to PC colour numbers (blue first).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  uint8_t foreground = 7;  // 0-15
  uint8_t background = 0;  // 0-15
  bool bold = false;       // bright foreground
  bool blink = false;      // attribute bit 7: blinking, or a bright background
  bool reverse = false;

  uint8_t Attribute() const {
    uint8_t fg = foreground;
    uint8_t bg = background;
    if (reverse) std::swap(fg, bg);
    if (bold) fg |= 0x08;
    if (blink) bg |= 0x08;
    return static_cast<uint8_t>((fg & 0x0F) | (bg & 0x0F) << 4);
  }
};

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
    const std::vector<uint8_t> blank = BlankRows(row + 1 - rows_);
    cells_.insert(cells_.end(), blank.begin(), blank.end());
    rows_ = row + 1;
  }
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
  // Blanks in `attribute` over columns [from, to] of a row that exists.
  void Erase(int row, int from, int to, uint8_t attribute) {
    if (row >= rows_) return;
    for (int column = from; column <= to && column < kScreenColumns; ++column) {
      Put(row, column, kBlankChar, attribute);
    }
  }
  void Clear() { cells_ = BlankRows(rows_); }
  bool cut() const { return cut_; }

 private:
  int width_;
  int rows_ = 0;
  std::vector<uint8_t> cells_;
  bool cut_ = false;
};

// One parameter of a control sequence with its sub-parameters ("38:5:208"
// is one parameter of three parts); -1 stands for a part not given.
using Parameter = std::vector<int>;

struct Settings {
  int width = kScreenColumns;
  WrapRule wrap = WrapRule::kImmediate;
  TextEncoding encoding = TextEncoding::kCp437;
};

class AnsiReader {
 public:
  AnsiReader(std::span<const uint8_t> data, const Settings& settings)
      : data_(data), canvas_(settings.width), settings_(settings) {}

  Canvas& Read() {
    while (at_ < data_.size()) Step();
    return canvas_;
  }
  bool ice_requested() const { return ice_requested_; }

  // Warnings in the order of the lines they are about.
  std::vector<std::string> Warnings() const {
    std::vector<std::pair<int, std::string>> lines;
    if (wrap_rows_ > 0) {
      lines.emplace_back(first_wrap_line_,
                         "line " + std::to_string(first_wrap_line_) + ": the line fills all " +
                             std::to_string(canvas_.width()) +
                             " columns and the line break after it leaves an empty row, as the "
                             "scene's viewers show it; wrap = \"deferred\" leaves none" +
                             More(wrap_rows_ - 1, "line"));
    }
    if (colours_mapped_ > 0) {
      lines.emplace_back(first_colour_line_,
                         "line " + std::to_string(first_colour_line_) +
                             ": 256-colour or 24-bit colours were mapped to the nearest of the 16 "
                             "text colours" +
                             More(colours_mapped_ - 1, "colour"));
    }
    for (const auto& [key, unknown] : unknown_) {
      lines.emplace_back(unknown.line, "line " + std::to_string(unknown.line) + ", byte " +
                                           std::to_string(unknown.offset) + ": " + unknown.what +
                                           More(unknown.count - 1, "time"));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [line, text] : lines) out.push_back(std::move(text));
    return out;
  }

 private:
  struct Unknown {
    size_t offset = 0;
    int line = 0;
    std::string what;
    int count = 0;
  };

  static std::string More(int count, const char* what) {
    if (count <= 0) return "";
    return " (and " + std::to_string(count) + " more " + what + (count == 1 ? "" : "s") +
           " like it)";
  }

  // The line of the file that byte `offset` is on.
  int LineAt(size_t offset) {
    for (; line_counted_to_ < offset && line_counted_to_ < data_.size(); ++line_counted_to_) {
      if (data_[line_counted_to_] == '\n') ++line_;
    }
    return line_;
  }

  void Report(size_t offset, const std::string& key, const std::string& what) {
    Unknown& unknown = unknown_[key];
    if (unknown.count++ == 0) {
      unknown.offset = offset;
      unknown.line = LineAt(offset);
      unknown.what = what;
    }
  }

  // The bytes of a sequence as a person can read them: ESC as "ESC", other
  // controls and bytes past 7Eh in hex, cut at a readable length.
  std::string Shown(size_t from, size_t to) const {
    std::string text;
    for (size_t i = from; i < to && i < data_.size(); ++i) {
      if (text.size() >= kShownSequenceBytes) return text + "...";
      const uint8_t byte = data_[i];
      if (byte == kEsc) {
        text += "ESC";
      } else if (byte >= 0x20 && byte <= 0x7E) {
        text += static_cast<char>(byte);
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
    }
    return text;
  }

  void Step() {
    const size_t start = at_;
    const uint8_t byte = data_[at_++];
    if (byte != '\n' && byte != '\r') just_wrapped_ = false;
    switch (byte) {
      case kEsc:
        Escape(start);
        break;
      case '\r':
        column_ = 0;
        pending_wrap_ = false;
        break;
      case '\n':
        if (just_wrapped_) NoteWrapRow(start);
        just_wrapped_ = false;
        column_ = 0;
        pending_wrap_ = false;
        MoveRow(1);
        break;
      case kBackspace:
        column_ = std::max(0, column_ - 1);
        pending_wrap_ = false;
        break;
      case '\t': {
        WrapIfPending();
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
        if (settings_.encoding == TextEncoding::kUtf8) {
          --at_;
          DrawUtf8(start);
        } else {
          Draw(byte);
        }
        break;
    }
  }

  void NoteWrapRow(size_t offset) {
    if (wrap_rows_++ == 0) first_wrap_line_ = LineAt(offset);
  }

  void DrawUtf8(size_t start) {
    const std::string_view rest(reinterpret_cast<const char*>(data_.data()) + at_,
                                data_.size() - at_);
    DecodedChar c = DecodeUtf8(rest);
    if (c.length == 0) {
      throw ToolError(Where(start) + ": the bytes are not valid UTF-8");
    }
    at_ += c.length;
    char32_t code_point = CanonicalSingleton(c.code_point);
    // A letter followed by a combining accent is the accented letter.
    const DecodedChar next = DecodeUtf8(rest.substr(c.length));
    if (next.length > 0) {
      if (const auto composed = ComposePair(code_point, next.code_point)) {
        code_point = *composed;
        at_ += next.length;
      }
    }
    const auto byte = UnicodeToCp437(code_point, Cp437Source::kAuthored);
    if (!byte) throw ToolError(Where(start) + ": " + CodePointName(code_point) + " has no code page 437 character");
    Draw(*byte);
  }

  // "line 3, column 7": the character's place in the file, counted in
  // characters, not bytes.
  std::string Where(size_t offset) {
    const int line = LineAt(offset);
    size_t line_start = offset;
    while (line_start > 0 && data_[line_start - 1] != '\n') --line_start;
    int column = 1;
    const std::string_view text(reinterpret_cast<const char*>(data_.data()), data_.size());
    for (size_t i = line_start; i < offset;) {
      const DecodedChar c = DecodeUtf8(text.substr(i));
      i += c.length == 0 ? 1 : c.length;
      ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  void WrapIfPending() {
    if (!pending_wrap_) return;
    pending_wrap_ = false;
    column_ = 0;
    MoveRow(1);
  }

  void Draw(uint8_t character) {
    WrapIfPending();
    canvas_.Put(row_, column_, character, pen_.Attribute());
    if (column_ + 1 < canvas_.width()) {
      ++column_;
      return;
    }
    if (!wrap_on_) return;  // the next character overwrites the last column
    if (settings_.wrap == WrapRule::kDeferred) {
      pending_wrap_ = true;
      return;
    }
    column_ = 0;
    MoveRow(1);
    just_wrapped_ = true;
  }

  void MoveRow(int64_t rows) {
    const int64_t target = std::max<int64_t>(0, int64_t{row_} + rows);
    if (target >= kMaxPictureRows) {
      throw ToolError("moves the cursor below row " + std::to_string(kMaxPictureRows) +
                      ", more rows than a picture may have");
    }
    row_ = static_cast<int>(target);
  }

  void MoveColumn(int64_t columns) {
    column_ = static_cast<int>(std::clamp<int64_t>(int64_t{column_} + columns, 0,
                                                   canvas_.width() - 1));
  }

  // ESC, then "[" and a control sequence: parameters (digits, ";" between
  // them, ":" between the parts of one), intermediate bytes, a final byte.
  void Escape(size_t start) {
    if (at_ >= data_.size()) {
      Report(start, "cut", "ESC at the end of the file is cut off, and was skipped");
      return;
    }
    if (data_[at_] != '[') {
      const uint8_t next = data_[at_];
      // Two-byte escapes (ESC and one of 20h-7Eh) are skipped whole; any
      // other byte after ESC is drawn as it stands.
      if (next >= 0x20 && next <= 0x7E) ++at_;
      Report(start, "esc " + Shown(start, at_),
             Shown(start, at_) + " is not a sequence pictures use, and was skipped");
      return;
    }
    ++at_;
    uint8_t prefix = 0;  // "?", "<", "=" or ">"
    if (at_ < data_.size() && data_[at_] >= 0x3C && data_[at_] <= 0x3F) prefix = data_[at_++];
    std::vector<Parameter> parameters;
    Parameter current{-1};
    std::string intermediates;
    while (at_ < data_.size()) {
      const uint8_t byte = data_[at_++];
      if (byte >= '0' && byte <= '9') {
        int& part = current.back();
        part = std::min(kParameterLimit, (part < 0 ? 0 : part) * 10 + (byte - '0'));
      } else if (byte == ':') {
        if (current.size() < kMaxParameters) current.push_back(-1);
      } else if (byte == ';') {
        if (parameters.size() < kMaxParameters) parameters.push_back(current);
        current = {-1};
      } else if (byte >= 0x20 && byte <= 0x2F) {
        intermediates += static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        if (parameters.size() < kMaxParameters) parameters.push_back(current);
        Control(start, byte, prefix, intermediates, parameters);
        return;
      } else {
        // Not a control sequence after all: the byte is drawn as it stands.
        --at_;
        Report(start, "broken", Shown(start, at_) + " is broken off by the byte " +
                                    Shown(at_, at_ + 1) + ", and was skipped");
        return;
      }
    }
    Report(start, "cut", Shown(start, at_) + " is cut off by the end of the file, and was skipped");
  }

  static int Param(const std::vector<Parameter>& parameters, size_t index, int fallback) {
    if (index >= parameters.size() || parameters[index][0] < 0) return fallback;
    return parameters[index][0];
  }
  // Counts for cursor moves: missing or 0 means 1.
  static int Count(const std::vector<Parameter>& parameters) {
    return std::max(1, Param(parameters, 0, 1));
  }

  void Unsupported(size_t start, uint8_t final_byte, uint8_t prefix,
                   const std::string& intermediates, int first) {
    std::string key = std::string(1, static_cast<char>(final_byte)) + intermediates;
    if (prefix != 0) key = static_cast<char>(prefix) + std::to_string(first) + key;
    Report(start, "csi " + key,
           Shown(start, at_) + " is not a sequence pictures use, and was skipped");
  }

  void Control(size_t start, uint8_t final_byte, uint8_t prefix, const std::string& intermediates,
               const std::vector<Parameter>& parameters) {
    const int first = Param(parameters, 0, 0);
    if (!intermediates.empty() || (prefix != 0 && prefix != '?')) {
      Unsupported(start, final_byte, prefix, intermediates, first);
      return;
    }
    just_wrapped_ = false;
    if (prefix == '?') {
      const bool set = final_byte == 'h';
      if (final_byte != 'h' && final_byte != 'l') {
        Unsupported(start, final_byte, prefix, intermediates, first);
      } else if (first == 33) {
        ice_requested_ = set;  // bright backgrounds on or off, as some art asks
      } else if (first == 7) {
        wrap_on_ = set;
        if (!set) pending_wrap_ = false;
      } else if (first != 25) {  // 25: the cursor shown or hidden; a picture has none
        Unsupported(start, final_byte, prefix, intermediates, first);
      }
      return;
    }
    pending_wrap_ = false;
    switch (final_byte) {
      case 'A': MoveRow(-int64_t{Count(parameters)}); break;
      case 'B': MoveRow(Count(parameters)); break;
      case 'C': MoveColumn(Count(parameters)); break;
      case 'D': MoveColumn(-int64_t{Count(parameters)}); break;
      case 'H':
      case 'f':
        row_ = 0;
        MoveRow(std::max(1, Param(parameters, 0, 1)) - 1);
        column_ = std::clamp(Param(parameters, 1, 1), 1, canvas_.width()) - 1;
        break;
      case 's': saved_row_ = row_, saved_column_ = column_; break;
      case 'u': row_ = saved_row_, column_ = saved_column_; break;
      case 'J': EraseInScreen(start, first); break;
      case 'K': EraseInLine(start, first); break;
      case 'm': SelectGraphicRendition(start, parameters); break;
      default: Unsupported(start, final_byte, prefix, intermediates, first); break;
    }
  }

  void EraseInScreen(size_t start, int mode) {
    const uint8_t attribute = pen_.Attribute();
    switch (mode) {
      case 0:
        canvas_.Erase(row_, column_, kScreenColumns - 1, attribute);
        for (int row = row_ + 1; row < canvas_.rows(); ++row) {
          canvas_.Erase(row, 0, kScreenColumns - 1, attribute);
        }
        break;
      case 1:
        for (int row = 0; row < row_; ++row) canvas_.Erase(row, 0, kScreenColumns - 1, attribute);
        canvas_.Erase(row_, 0, column_, attribute);
        break;
      case 2:
        canvas_.Clear();
        row_ = 0, column_ = 0;
        break;
      default:
        Report(start, "J" + std::to_string(mode),
               Shown(start, at_) + " is not a sequence pictures use, and was skipped");
        break;
    }
  }

  void EraseInLine(size_t start, int mode) {
    if (mode < 0 || mode > 2) {
      Report(start, "K" + std::to_string(mode),
             Shown(start, at_) + " is not a sequence pictures use, and was skipped");
      return;
    }
    int from = column_;
    int to = canvas_.width() - 1;
    if (mode == 1) from = 0, to = column_;
    if (mode == 2) from = 0;
    for (int column = from; column <= to; ++column) {
      canvas_.Put(row_, column, kBlankChar, pen_.Attribute());
    }
  }

  // 38 and 48 with ";5;n", ":5:n", ";2;r;g;b", ":2:r:g:b" or ":2::r:g:b":
  // the colour, and how many of the following parameters it used.
  struct ExtendedColour {
    std::optional<uint8_t> colour;  // PC colour 0-15
    size_t used = 0;                // parameters after the 38 or 48
    bool mapped = false;            // brought to the nearest text colour
  };

  static ExtendedColour ReadExtendedColour(const std::vector<Parameter>& parameters, size_t i) {
    // The parts after "38": from the one parameter (colon form) or from the
    // parameters that follow (semicolon form).
    std::vector<int> parts;
    ExtendedColour result;
    if (parameters[i].size() > 1) {
      parts.assign(parameters[i].begin() + 1, parameters[i].end());
    } else {
      for (size_t k = i + 1; k < parameters.size() && parts.size() < 4; ++k) {
        parts.push_back(parameters[k][0]);
      }
    }
    const bool colon = parameters[i].size() > 1;
    auto value = [&](size_t k) { return k < parts.size() ? std::max(0, parts[k]) : 0; };
    if (parts.empty()) return result;
    if (parts[0] == 5) {
      result.used = colon ? 0 : std::min<size_t>(2, parts.size());
      const int index = std::min(255, value(1));
      if (index < 16) {
        result.colour = static_cast<uint8_t>(kAnsiToPc[static_cast<size_t>(index % 8)] | (index >= 8 ? 8 : 0));
      } else {
        result.colour = NearestTextColour(Palette256Colour(index));
        result.mapped = true;
      }
    } else if (parts[0] == 2) {
      // The colon form may carry a colour space id before the components.
      const size_t first = colon && parts.size() >= 5 ? 2 : 1;
      result.used = colon ? 0 : std::min<size_t>(4, parts.size());
      auto component = [&](size_t k) { return static_cast<uint8_t>(std::min(255, value(k))); };
      result.colour = NearestTextColour({component(first), component(first + 1), component(first + 2)});
      result.mapped = true;
    } else {
      result.used = colon ? 0 : 1;
    }
    return result;
  }

  void NoteMapped(size_t start) {
    if (colours_mapped_++ == 0) first_colour_line_ = LineAt(start);
  }

  void SelectGraphicRendition(size_t start, const std::vector<Parameter>& parameters) {
    for (size_t i = 0; i < parameters.size(); ++i) {
      const int code = parameters[i][0] < 0 ? 0 : parameters[i][0];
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
      } else if (code == 38 || code == 48) {
        const ExtendedColour extended = ReadExtendedColour(parameters, i);
        i += extended.used;
        if (!extended.colour) {
          Report(start, "sgr " + std::to_string(code),
                 Shown(start, at_) + " gives a colour in a form pictures do not use, and was skipped");
          continue;
        }
        if (extended.mapped) NoteMapped(start);
        // A bright colour keeps its intensity bit: in the foreground as
        // bold, in the background as bit 7, as 90-97 and 100-107 do.
        (code == 38 ? pen_.foreground : pen_.background) = *extended.colour;
      } else if (code == 39) {
        pen_.foreground = 7;
      } else if (code >= 40 && code <= 47) {
        pen_.background = kAnsiToPc[code - 40];
      } else if (code == 49) {
        pen_.background = 0;
      } else if (code >= 90 && code <= 97) {
        pen_.foreground = static_cast<uint8_t>(kAnsiToPc[code - 90] | 0x08);
      } else if (code >= 100 && code <= 107) {
        pen_.background = static_cast<uint8_t>(kAnsiToPc[code - 100] | 0x08);
      } else {
        Report(start, "sgr " + std::to_string(code),
               "SGR " + std::to_string(code) + " (in " + Shown(start, at_) +
                   ") has no cell attribute, and was skipped");
      }
    }
  }

  std::span<const uint8_t> data_;
  size_t at_ = 0;
  Canvas canvas_;
  Settings settings_;
  Pen pen_;
  int row_ = 0;
  int column_ = 0;
  int saved_row_ = 0;
  int saved_column_ = 0;
  bool ice_requested_ = false;
  bool wrap_on_ = true;
  bool pending_wrap_ = false;  // deferred rule: the wrap waits for the next character
  bool just_wrapped_ = false;  // immediate rule: the cursor wrapped, nothing since
  int wrap_rows_ = 0;
  int first_wrap_line_ = 0;
  int colours_mapped_ = 0;
  int first_colour_line_ = 0;
  std::map<std::string, Unknown> unknown_;
  size_t line_counted_to_ = 0;
  int line_ = 1;
};

// Valid UTF-8 that holds at least one character of more than one byte: art
// saved by an editor of today. Code page 437 art with bytes above 7Fh almost
// never forms valid UTF-8 throughout.
bool LooksLikeUtf8(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  bool multibyte = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedChar c = DecodeUtf8(text.substr(i));
    if (c.length == 0) return false;
    multibyte = true;
    i += c.length;
  }
  return multibyte;
}

}  // namespace

DecodedPicture DecodeAnsiPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  DecodedPicture picture;
  Settings settings;
  int height = 0;
  bool ice = false;
  bool sauce_utf8 = false;
  if (split.sauce && split.sauce->IsCharacterArt()) {
    if (split.sauce->width > 0) settings.width = std::min<int>(split.sauce->width, kMaxPictureWidth);
    height = std::min<int>(split.sauce->height, kMaxPictureRows);
    ice = split.sauce->IceColors();
    sauce_utf8 = split.sauce->SaysUtf8();
  }
  if (options.width) settings.width = *options.width;
  settings.wrap = options.wrap.value_or(WrapRule::kImmediate);
  settings.encoding = options.encoding.value_or(
      sauce_utf8 || LooksLikeUtf8(split.data) ? TextEncoding::kUtf8 : TextEncoding::kCp437);
  AnsiReader reader(split.data, settings);
  Canvas& canvas = reader.Read();
  if (height > canvas.rows()) canvas.Reach(height - 1);
  if (canvas.cut()) {
    picture.warnings.push_back("is " + std::to_string(settings.width) +
                               " columns wide; the columns after 80 are cut");
  }
  for (std::string& warning : reader.Warnings()) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or(ice || reader.ice_requested());
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
