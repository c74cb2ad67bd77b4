/*
 * Cuts the bytes sent to a terminal into consecutive pieces and classes each as one of the
 * player's own forms or as foreign. SplitOutput runs a Splitter once over the output: the start-up
 * queries are tried first, then an ESC goes to TakeEscape and any other byte to TakeCharacter, and
 * both end in Add, which records the piece and moves the position on. The functions above the
 * class check parameters without keeping state; what is carried from one sequence to the next is
 * the size of the scroll region. ForeignOutput turns the foreign ones among the same pieces into a
 * readable finding.
 */
#include "tests/e2e/raw_output.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

constexpr char kEscByte = '\x1b';
// BEL is not taken as an end, so a palette entry closed by BEL comes out foreign.
constexpr std::string_view kStringTerminator = "\x1b\\";
// Sent after the line break that ends the player's last picture.
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr size_t kMaxReported = 12;

// The start-up queries as the front end sends them, the 24-bit question
// left out when COLORTERM already said 24-bit.
constexpr std::string_view kProbeQueries =
    "\x1b[?2026$p"
    "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\"
    "\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\"
    "\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
    "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
    "\x1b]4;14;?;15;?\x1b\\\x1b]11;?\x1b\\\x1b]12;?\x1b\\"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[>0q\x1b[?u";
constexpr std::string_view kTrueColourQuestion = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// The secondary device attributes, then DA1, last.
constexpr std::string_view kDeviceAttributesQuery = "\x1b[>c\x1b[c";

// Built once, on the first call, from both code page tables; a 0 from either means no glyph for
// that byte and is left out. The space is put in by hand, so it counts as text whatever the tables
// say.
const std::set<char32_t>& GlyphSet() {
  static const std::set<char32_t> glyphs = [] {
    std::set<char32_t> all = {U' '};
    for (int b = 0; b < 256; ++b) {
      if (const char32_t g = Cp437Glyph(static_cast<uint8_t>(b)); g != 0) all.insert(g);
      if (const char32_t g = Cp437Alternate(static_cast<uint8_t>(b)); g != 0) all.insert(g);
    }
    return all;
  }();
  return glyphs;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 24)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

// A number of one to three digits, as the painter writes them.
std::optional<int> Number(std::string_view text) {
  // The length limit keeps the value at 999 or less, so the sum cannot overflow. Leading zeros
  // pass within it: "007" gives 7, "0007" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Keeps empty fields: "5;" gives "5" and an empty one, and empty text gives one empty field, so
// callers may read fields[0] unchecked. The views point into the text passed in.
std::vector<std::string_view> Split(std::string_view params) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= params.size(); ++i) {
    if (i == params.size() || params[i] == ';') {
      fields.push_back(params.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

bool InRange(std::optional<int> value, int low, int high) {
  return value && *value >= low && *value <= high;
}

// Left out, as the front end does for 1, or a number from 1 to `high`.
bool IsCount(std::string_view params, int high) {
  return params.empty() || InRange(Number(params), 1, high);
}

// Empty parameters mean the home position. A row alone is enough, but a column without its row, as
// in ";5", fails because Number refuses the empty field.
bool IsOwnCursorTo(std::string_view params) {
  if (params.empty()) return true;
  const std::vector<std::string_view> fields = Split(params);
  if (fields.size() > 2 || !InRange(Number(fields[0]), 1, kScreenRows)) return false;
  return fields.size() == 1 || InRange(Number(fields[1]), 1, kScreenColumns);
}

bool IsTerminalColour(int value) {
  return (value >= 30 && value <= 37) || (value >= 40 && value <= 47) ||
         (value >= 90 && value <= 97) || (value >= 100 && value <= 107);
}

// Reset, blink on and off, the 16 terminal colours, and colours as
// 38/48;2;r;g;b or 38/48;5;n.
bool IsOwnSgr(std::string_view params) {
  // Empty parameters split into one empty field, which Number refuses, so the short reset ESC [ m
  // is foreign while ESC [ 0 m passes.
  const std::vector<std::string_view> fields = Split(params);
  size_t i = 0;
  while (i < fields.size()) {
    const std::optional<int> value = Number(fields[i]);
    if (!value) return false;
    // Position decides what a 5 means: in "0;5;38;5;130" the first is blink, while the second,
    // right after 38, selects the 256-colour form and is consumed below together with the 130.
    if (*value == 0 || *value == 5 || *value == 25 || IsTerminalColour(*value)) {
      ++i;
      continue;
    }
    if (*value != 38 && *value != 48) return false;
    if (i + 1 >= fields.size()) return false;
    const std::optional<int> kind = Number(fields[i + 1]);
    const size_t components = kind == 2 ? 3 : kind == 5 ? 1 : 0;
    // The whole colour has to be present before its fields are read: "48;5" has 2 fields but needs
    // 0 + 2 + 1 = 3, so it fails.
    if (components == 0 || i + 2 + components > fields.size()) return false;
    for (size_t k = 0; k < components; ++k) {
      if (!InRange(Number(fields[i + 2 + k]), 0, 255)) return false;
    }
    i += 2 + components;
  }
  return true;
}

bool IsHexDigits(std::string_view text, size_t count) {
  if (text.size() != count) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Three fields of 1 to 4 hex digits, as a terminal reports a colour.
bool IsReportedColour(std::string_view fields) {
  int count = 0;
  while (count < 3) {
    const size_t slash = fields.find('/');
    const std::string_view field = fields.substr(0, slash);
    if (field.empty() || field.size() > 4 || !IsHexDigits(field, field.size())) return false;
    ++count;
    // Running out of slashes early leaves count below 3: "cdcd/0000" stops at 2 and fails.
    if (slash == std::string_view::npos) break;
    fields.remove_prefix(slash + 1);
  }
  return count == 3 && fields.find('/') == std::string_view::npos;
}

bool IsRgb(std::string_view text) {
  return text.substr(0, 4) == "rgb:" && IsReportedColour(text.substr(4));
}

// "4;n;rgb:rr/gg/bb" for entries 0-15, as the palette path writes it, or
// several such pairs in one ("4;n;rgb:...;m;rgb:..."); at the end
// "4;n;rgb:..." in the form the terminal reported the entry's own colour,
// or "104;n" for an entry it did not report; "12;rgb:...", the cursor's
// colour, set or set back.
bool IsOwnPaletteEntry(std::string_view body) {
  if (body.substr(0, 4) == "104;") return InRange(Number(body.substr(4)), 0, 15);
  if (body.substr(0, 3) == "12;") return IsRgb(body.substr(3));
  if (body.substr(0, 2) != "4;") return false;
  std::string_view pairs = body.substr(2);
  for (int count = 0; count < 16; ++count) {
    const size_t semicolon = pairs.find(';');
    if (semicolon == std::string_view::npos ||
        !InRange(Number(pairs.substr(0, semicolon)), 0, 15)) {
      return false;
    }
    // For the last pair next is npos; the length computed from it is then far too large, and
    // substr cuts it at the end of the text.
    const size_t next = pairs.find(';', semicolon + 1);
    if (!IsRgb(pairs.substr(semicolon + 1, next - semicolon - 1))) return false;
    if (next == std::string_view::npos) return true;
    pairs.remove_prefix(next + 1);
  }
  return false;
}

// One control sequence, as views into the output. CsiLength fills params and intermediates even
// when it returns 0, but final_byte only on success.
struct Csi {
  std::string_view params;
  std::string_view intermediates;
  char final_byte = 0;
};

// The length of the CSI at raw[i] ("ESC ["), or 0 when it never ends.
size_t CsiLength(std::string_view raw, size_t i, Csi* csi) {
  size_t j = i + 2;
  const size_t params_start = j;
  while (j < raw.size() && raw[j] >= 0x30 && raw[j] <= 0x3f) ++j;
  csi->params = raw.substr(params_start, j - params_start);
  const size_t intermediates_start = j;
  while (j < raw.size() && raw[j] >= 0x20 && raw[j] <= 0x2f) ++j;
  csi->intermediates = raw.substr(intermediates_start, j - intermediates_start);
  // A byte that can neither continue nor end the sequence counts as unfinished, just like the end
  // of the output. Bytes from 0x80 fail here whether char is signed or not.
  if (j >= raw.size() || raw[j] < 0x40 || raw[j] > 0x7e) return 0;
  csi->final_byte = raw[j];
  return j + 1 - i;
}

// Decodes the UTF-8 character at raw[i]; 0 length when it is not one.
size_t Utf8Length(std::string_view raw, size_t i, char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(raw[i]);
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > raw.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(raw[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3f);
  }
  // Indexed by length: the smallest value that needs that many bytes. This catches overlong forms
  // the lead byte lets through, such as e0 80 80, which would decode to 0.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return length;
}

// Walks the output once, keeping what the judgement of a sequence depends
// on: whether a scroll region is set, and how large.
class Splitter {
 public:
  Splitter(std::string_view raw, ConsoleKind console) : raw_(raw), console_(console) {}

  std::vector<OutputPiece> Run() {
    // Runs before the loop and only once, because the queries are the player's own only as the
    // very first bytes.
    if (console_ == ConsoleKind::kXterm) TakeProbe();
    while (at_ < raw_.size()) {
      if (raw_[at_] == kEscByte) {
        TakeEscape();
      } else {
        TakeCharacter();
      }
    }
    return std::move(pieces_);
  }

 private:
  // Each path through the loop ends here with a length of at least 1, so the loop finishes and no
  // byte is left out or put in two pieces.
  void Add(size_t length, PieceKind kind, std::string problem = {}) {
    // Glyphs next to each other make one piece.
    if (kind == PieceKind::kText && !pieces_.empty() &&
        pieces_.back().kind == PieceKind::kText) {
      OutputPiece& last = pieces_.back();
      last.bytes = raw_.substr(last.offset, at_ + length - last.offset);
    } else {
      pieces_.push_back(OutputPiece{at_, raw_.substr(at_, length), kind, std::move(problem)});
    }
    at_ += length;
  }

  // The match is on the whole text, so a probe with a query missing or moved is not taken; at_
  // then stays put and the loop judges the queries singly.
  void TakeProbe() {
    const std::string_view rest = raw_.substr(at_);
    const std::string plain = std::string(kProbeQueries) + std::string(kDeviceAttributesQuery);
    const std::string with_question =
        std::string(kProbeQueries) + std::string(kTrueColourQuestion) +
        std::string(kDeviceAttributesQuery);
    if (rest.substr(0, with_question.size()) == with_question) {
      Add(with_question.size(), PieceKind::kProbe);
    } else if (rest.substr(0, plain.size()) == plain) {
      Add(plain.size(), PieceKind::kProbe);
    }
  }

  void TakeEscape() {
    // The way out's erase of what lies under the prompt, just before the
    // cursor is shown.
    constexpr std::string_view kEraseUnderPrompt = "\x1b[J\x1b[?25h";
    if (raw_.substr(at_, kEraseUnderPrompt.size()) == kEraseUnderPrompt) {
      // Takes only ESC [ J; the cursor sequence behind it is judged on the next turn. JudgeCsi
      // accepts J with 2 alone, so this erase passes nowhere else.
      Add(3, PieceKind::kSequence);
      return;
    }
    const char next = at_ + 1 < raw_.size() ? raw_[at_ + 1] : '\0';
    if (next == '[') {
      Csi csi;
      const size_t length = CsiLength(raw_, at_, &csi);
      if (length == 0) {
        // With no end found there is no telling where the next piece would start, so the rest of
        // the output goes into this one.
        Add(raw_.size() - at_, PieceKind::kForeign, "unfinished CSI");
        return;
      }
      // Sequences have to be judged in the order they were sent, because a scroll region accepted
      // here decides whether later line moves pass.
      const PieceKind kind = JudgeCsi(csi);
      Add(length, kind, kind == PieceKind::kForeign ? "CSI" : "");
      return;
    }
    if (next == ']' || next == 'P') {
      TakeString(next == ']');
      return;
    }
    // APC, PM, SOS, charset designations, resets: none is ours.
    Add(1, PieceKind::kForeign, "ESC sequence");
  }

  // An OSC or a device control string, up to its terminator.
  void TakeString(bool osc) {
    const std::string_view rest = raw_.substr(at_ + 2);
    if (osc && console_ == ConsoleKind::kLinux) {
      // ESC ] P n rrggbb and ESC ] R have no terminator.
      if (rest.substr(0, 1) == "R") {
        Add(3, PieceKind::kPalette);
        return;
      }
      if (rest.substr(0, 1) == "P" && rest.size() >= 8 && IsHexDigits(rest.substr(1, 7), 7)) {
        // P, the entry's digit and six colour digits make 8 bytes, and ESC ] in front brings the
        // piece to 10.
        Add(10, PieceKind::kPalette);
        return;
      }
    }
    const size_t end = rest.find(kStringTerminator);
    if (osc && console_ == ConsoleKind::kXterm && end != std::string_view::npos) {
      const std::string_view body = rest.substr(0, end);
      if (body == "104" || IsOwnPaletteEntry(body)) {
        Add(2 + end + kStringTerminator.size(), PieceKind::kPalette);
        return;
      }
    }
    // Only the ESC is foreign; what follows is judged afresh, so one unknown string can give two
    // findings, one for its start and one for the ESC of its terminator.
    Add(1, PieceKind::kForeign, "ESC sequence");
  }

  PieceKind JudgeCsi(const Csi& csi) {
    const std::string_view p = csi.params;
    if (csi.intermediates == " ") {
      const bool own = csi.final_byte == 'q' && console_ == ConsoleKind::kXterm &&
                       (p == "0" || p == "3" || p == "4");
      return own ? PieceKind::kCursorShape : PieceKind::kForeign;
    }
    if (!csi.intermediates.empty()) return PieceKind::kForeign;
    auto own_if = [](bool own) { return own ? PieceKind::kSequence : PieceKind::kForeign; };
    switch (csi.final_byte) {
      case 'H':
        return own_if(IsOwnCursorTo(p));
      case 'A':
      case 'B':
      case 'E':
      case 'F':
        // The cursor's position is not tracked, only the length of a single move is bounded: from
        // the top row to the bottom is 24 rows. The absolute forms, G and d, may name the full
        // width and height.
        return own_if(IsCount(p, kScreenRows - 1));
      case 'C':
      case 'D':
        return own_if(IsCount(p, kScreenColumns - 1));
      case 'G':
        return own_if(IsCount(p, kScreenColumns));
      case 'd':
        return own_if(IsCount(p, kScreenRows));
      case 'm':
        return own_if(IsOwnSgr(p));
      case 'J':
        return own_if(p == "2");
      case 'h':
      case 'l':
        return own_if(p == "?25" || p == "?7" || p == "?2026");
      case 'r':
        // More than a judgement: an accepted region changes region_rows_, on which M and L depend.
        return TakeRegion(p);
      case 'M':
      case 'L':
        return LinesMoved(p);
      case 'u':
        return p == ">1" || p == "<" ? PieceKind::kKeyboardFlags : PieceKind::kForeign;
      default:
        return PieceKind::kForeign;
    }
  }

  PieceKind TakeRegion(std::string_view params) {
    if (params.empty()) {
      region_rows_ = 0;
      return PieceKind::kSequence;
    }
    const std::vector<std::string_view> fields = Split(params);
    if (fields.size() != 2) return PieceKind::kForeign;
    const std::optional<int> top = Number(fields[0]);
    const std::optional<int> bottom = Number(fields[1]);
    // The top is tested first, so *top is read only when it holds a value. The bottom has to lie
    // at least one row lower, which makes the smallest region 2 rows.
    if (!InRange(top, 1, kScreenRows - 1) || !InRange(bottom, *top + 1, kScreenRows)) {
      return PieceKind::kForeign;
    }
    // Both rows belong to the region: "5;9" gives 9 - 5 + 1 = 5. A refused region leaves the
    // earlier size in force.
    region_rows_ = *bottom - *top + 1;
    return PieceKind::kSequence;
  }

  // Only inside a region, and never more lines than leave some of it moved.
  PieceKind LinesMoved(std::string_view params) const {
    // In a region of 5 rows, 4 lines pass and 5 do not. A count left out means 1, which fits even
    // the smallest region.
    return region_rows_ > 0 && IsCount(params, region_rows_ - 1) ? PieceKind::kLinesMoved
                                                                 : PieceKind::kForeign;
  }

  void TakeCharacter() {
    // The way out's new line below the last picture.
    constexpr std::string_view kLineBelow = "\n\x1b[J";
    if (raw_.substr(at_, kLineBelow.size()) == kLineBelow) {
      // Takes the line feed only; the erase after it still has to pass TakeEscape, which wants the
      // cursor shown right behind it.
      Add(1, PieceKind::kSequence);
      return;
    }
    if (raw_.substr(at_, 2) == "\r\n") {
      const std::string_view rest = raw_.substr(at_ + 2);
      // The break passes only as the end of the output or directly before a final show-cursor
      // sequence; elsewhere it makes two foreign controls.
      if (rest.empty() || rest == kShowCursor) {
        Add(2, PieceKind::kSequence);
        return;
      }
    }
    char32_t code_point = 0;
    // Controls are sorted out by value before the glyph lookup, so the finding can name them. The
    // bytes c2 9b decode to 0x9b, a C1 control, while a bare 9b does not decode at all.
    const size_t length = Utf8Length(raw_, at_, &code_point);
    if (length == 0) {
      Add(1, PieceKind::kForeign, "bytes that are not UTF-8");
    } else if (code_point < 0x20 || code_point == 0x7f) {
      Add(length, PieceKind::kForeign, "C0 control");
    } else if (code_point >= 0x80 && code_point <= 0x9f) {
      Add(length, PieceKind::kForeign, "C1 control");
    } else if (GlyphSet().count(code_point) == 0) {
      Add(length, PieceKind::kForeign, "character outside code page 437");
    } else {
      Add(length, PieceKind::kText);
    }
  }

  std::string_view raw_;
  ConsoleKind console_;
  size_t at_ = 0;
  int region_rows_ = 0;  // 0: no scroll region set
  std::vector<OutputPiece> pieces_;
};

}  // namespace

std::vector<OutputPiece> SplitOutput(std::string_view raw, ConsoleKind console) {
  return Splitter(raw, console).Run();
}

std::string ForeignOutput(std::string_view raw, ConsoleKind console) {
  std::string found;
  size_t reported = 0;
  for (const OutputPiece& piece : SplitOutput(raw, console)) {
    if (piece.kind != PieceKind::kForeign) continue;
    // The count goes on past the limit so that the closing remark is right: 15 foreign pieces give
    // 12 descriptions and "and 3 more".
    if (reported++ < kMaxReported) {
      // An ESC that starts nothing of ours is shown with what follows it.
      const std::string_view shown =
          piece.bytes.size() == 1 && piece.bytes[0] == kEscByte ? raw.substr(piece.offset, 8)
                                                                 : piece.bytes;
      found += "at " + std::to_string(piece.offset) + ": " + piece.problem + " \"" +
               Printable(shown) + "\"; ";
    }
  }
  if (reported > kMaxReported) {
    found += "and " + std::to_string(reported - kMaxReported) + " more";
  }
  return found;
}

}  // namespace cellshow::e2e
