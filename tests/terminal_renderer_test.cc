// The renderer: what it sends for a frame, read back through a small model of
// a terminal that understands exactly the sequences the renderer may send and
// fails the test on any other control byte. The model knows no background
// colour erase: rows that a scroll brings in are of unknown colours, so a
// renderer that relied on them would be caught.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/renderer.h"
#include "platform/cp437.h"
#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

// A terminal wider and taller than the PC screen, as most are: nothing may
// depend on its right margin.
constexpr int kModelColumns = 100;
constexpr int kModelRows = 30;

// A colour as set by an SGR: an RGB, or one of the 16 palette entries.
struct ModelColour {
  bool known = false;
  Rgb rgb;
  int palette_entry = -1;
};

struct ModelCell {
  char32_t code_point = U' ';
  ModelColour fg;
  ModelColour bg;
  bool blink = false;
  bool underline = false;
  int writes = 0;
};

class TerminalModel {
 public:
  TerminalModel() : cells_(kModelColumns * kModelRows) {}

  // Feeds bytes; returns false (with the reason in error()) on anything the
  // renderer has no business sending.
  bool Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        if (!Escape(bytes, i)) return false;
      } else if (b < 0x20 || b == 0x7F) {
        return Fail("control byte " + std::to_string(b) + " at " + std::to_string(i));
      } else {
        if (!Glyph(bytes, i)) return false;
      }
    }
    return true;
  }

  const ModelCell& At(int column, int row) const {
    return cells_[static_cast<size_t>((row - 1) * kModelColumns + (column - 1))];
  }
  // What a person sees of a colour; none when it is not known.
  std::optional<Rgb> Visible(const ModelColour& colour) const {
    if (!colour.known) return std::nullopt;
    if (colour.palette_entry < 0) return colour.rgb;
    const auto entry = static_cast<size_t>(colour.palette_entry);
    if (!palette_known_[entry]) return std::nullopt;
    return palette_[entry];
  }
  void ClearWrites() {
    for (ModelCell& cell : cells_) cell.writes = 0;
  }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }
  const std::optional<Rgb>& cursor_colour() const { return cursor_colour_; }
  bool synchronized() const { return synchronized_; }
  const std::string& error() const { return error_; }
  int cursor_moves() const { return cursor_moves_; }
  int sgr_count() const { return sgr_count_; }
  int palette_sets() const { return palette_sets_; }
  int scrolls() const { return scrolls_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  bool Escape(const std::string& bytes, size_t& i) {
    if (i + 1 < bytes.size() && bytes[i + 1] == ']') return Osc(bytes, i);
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return Fail("ESC without [");
    size_t j = i + 2;
    std::string params;
    while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) >= 0x30 &&
           static_cast<uint8_t>(bytes[j]) <= 0x3F) {
      params += bytes[j++];
    }
    std::string intermediates;
    while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) >= 0x20 &&
           static_cast<uint8_t>(bytes[j]) <= 0x2F) {
      intermediates += bytes[j++];
    }
    if (j >= bytes.size()) return Fail("unfinished CSI");
    const char final_byte = bytes[j];
    i = j + 1;
    if (intermediates == " " && final_byte == 'q') {
      cursor_shape_ = Numbers(params)[0];
      return true;
    }
    if (!intermediates.empty()) {
      return Fail("unexpected CSI " + params + intermediates + final_byte);
    }
    if (params == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
      return true;
    }
    if (params == "?2026" && (final_byte == 'h' || final_byte == 'l')) {
      if (synchronized_ == (final_byte == 'h')) return Fail("unbalanced synchronized output");
      synchronized_ = final_byte == 'h';
      return true;
    }
    if (!params.empty() && params[0] == '?') return Fail("unexpected mode " + params);
    const std::vector<int> n = Numbers(params);
    const int count = std::max(1, n[0]);
    switch (final_byte) {
      case 'H': return CursorTo(n.size() > 1 ? n[1] : 1, n[0]);
      case 'A': return CursorTo(column_, row_ - count);
      case 'B': return CursorTo(column_, row_ + count);
      case 'C': return CursorTo(column_ + count, row_);
      case 'D': return CursorTo(column_ - count, row_);
      case 'E': return CursorTo(1, row_ + count);
      case 'F': return CursorTo(1, row_ - count);
      case 'G': return CursorTo(count, row_);
      case 'd': return CursorTo(column_, count);
      case 'm': return Sgr(params);
      case 'r': return Margins(n);
      case 'J':
        if (params != "2") return Fail("unexpected erase " + params);
        std::fill(cells_.begin(), cells_.end(), ModelCell{});
        return true;
      case 'M': return MoveLines(count, /*remove=*/true);
      case 'L': return MoveLines(count, /*remove=*/false);
      default: return Fail("unexpected CSI " + params + final_byte);
    }
  }

  // OSC 4 ; entry ; rgb:rr/gg/bb [; entry ; rgb:rr/gg/bb ...] ST, and
  // OSC 12 ; rgb:rr/gg/bb ST, the cursor's colour.
  bool Osc(const std::string& bytes, size_t& i) {
    const size_t end = bytes.find("\x1b\\", i);
    if (end == std::string::npos) return Fail("unterminated OSC");
    const std::string body = bytes.substr(i + 2, end - i - 2);
    i = end + 2;
    if (body.starts_with("12;")) {
      const auto colour = ParseColour(body.substr(3));
      if (!colour) return Fail("unexpected OSC " + body);
      cursor_colour_ = *colour;
      return true;
    }
    if (!body.starts_with("4;")) return Fail("unexpected OSC " + body);
    size_t at = 2;
    while (at <= body.size()) {
      const size_t entry_end = body.find(';', at);
      if (entry_end == std::string::npos) return Fail("unexpected OSC " + body);
      const std::string number = body.substr(at, entry_end - at);
      const size_t colour_end = std::min(body.find(';', entry_end + 1), body.size());
      const auto colour = ParseColour(body.substr(entry_end + 1, colour_end - entry_end - 1));
      if (number.empty() || number.size() > 2 || !colour ||
          number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) > 15) {
        return Fail("unexpected OSC " + body);
      }
      const auto entry = static_cast<size_t>(std::stoi(number));
      palette_[entry] = *colour;
      palette_known_[entry] = true;
      ++palette_sets_;
      at = colour_end + 1;
    }
    return true;
  }

  // Exactly "rgb:rr/gg/bb".
  static std::optional<Rgb> ParseColour(const std::string& text) {
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    if (text.size() != std::string("rgb:00/00/00").size() ||
        std::sscanf(text.c_str(), "rgb:%2x/%2x/%2x", &red, &green, &blue) != 3) {
      return std::nullopt;
    }
    return Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
  }

  static std::vector<int> Numbers(const std::string& params) {
    std::vector<int> out{0};
    for (const char c : params) {
      if (c == ';') {
        out.push_back(0);
      } else {
        out.back() = out.back() * 10 + (c - '0');
      }
    }
    return out;
  }

  bool CursorTo(int column, int row) {
    ++cursor_moves_;
    column_ = std::max(1, column);
    row_ = std::max(1, row);
    return row_ <= kModelRows && column_ <= kModelColumns ? true : Fail("cursor off screen");
  }

  bool Margins(const std::vector<int>& n) {
    top_ = n[0] == 0 ? 1 : n[0];
    bottom_ = n.size() > 1 && n[1] != 0 ? n[1] : kModelRows;
    if (top_ >= bottom_ || bottom_ > kModelRows) return Fail("bad margins");
    column_ = 1;
    row_ = 1;
    return true;
  }

  // DL / IL at the cursor's row; the lines that come in are blank with
  // colours this model does not promise.
  bool MoveLines(int count, bool remove) {
    if (row_ < top_ || row_ > bottom_) return Fail("line move outside the margins");
    ++scrolls_;
    auto row_begin = [&](int row) {
      return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * kModelColumns);
    };
    count = std::min(count, bottom_ - row_ + 1);
    if (remove) {
      std::copy(row_begin(row_ + count), row_begin(bottom_ + 1), row_begin(row_));
      std::fill(row_begin(bottom_ - count + 1), row_begin(bottom_ + 1), ModelCell{});
    } else {
      std::copy_backward(row_begin(row_), row_begin(bottom_ - count + 1), row_begin(bottom_ + 1));
      std::fill(row_begin(row_), row_begin(row_ + count), ModelCell{});
    }
    column_ = 1;
    return true;
  }

  bool Sgr(const std::string& params) {
    ++sgr_count_;
    const std::vector<int> n = Numbers(params);
    for (size_t k = 0; k < n.size(); ++k) {
      const int p = n[k];
      if (p == 0) {
        blink_ = false;
        underline_ = false;
        fg_ = bg_ = ModelColour{};
      } else if (p == 4 || p == 24) {
        underline_ = p == 4;
      } else if (p == 5) {
        blink_ = true;
      } else if (p == 25) {
        blink_ = false;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        fg_ = ModelColour{true, Rgb{}, p >= 90 ? p - 90 + 8 : p - 30};
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        bg_ = ModelColour{true, Rgb{}, p >= 100 ? p - 100 + 8 : p - 40};
      } else if (p == 38 || p == 48) {
        ModelColour colour{true, Rgb{}, -1};
        if (k + 2 < n.size() && n[k + 1] == 5) {
          colour.rgb = Xterm256Rgb(n[k + 2]);
          k += 2;
        } else if (k + 4 < n.size() && n[k + 1] == 2) {
          colour.rgb = Rgb{static_cast<uint8_t>(n[k + 2]), static_cast<uint8_t>(n[k + 3]),
                           static_cast<uint8_t>(n[k + 4])};
          k += 4;
        } else {
          return Fail("bad colour in SGR " + params);
        }
        (p == 38 ? fg_ : bg_) = colour;
      } else {
        return Fail("unexpected SGR " + params);
      }
    }
    return true;
  }

  bool Glyph(const std::string& bytes, size_t& i) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    if (i + length > bytes.size()) return Fail("cut glyph");
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    i += length;
    if (cp >= 0x80 && cp <= 0x9F) return Fail("C1 control");
    if (column_ > kModelColumns) return Fail("glyph past the right margin");
    ModelCell& cell = cells_[static_cast<size_t>((row_ - 1) * kModelColumns + (column_ - 1))];
    cell.code_point = cp;
    cell.fg = fg_;
    cell.bg = bg_;
    cell.blink = blink_;
    cell.underline = underline_;
    ++cell.writes;
    ++column_;
    return true;
  }

  std::vector<ModelCell> cells_;
  std::array<Rgb, 16> palette_{};
  std::array<bool, 16> palette_known_{};
  int column_ = 1;
  int row_ = 1;
  int top_ = 1;
  int bottom_ = kModelRows;
  bool cursor_visible_ = false;  // the take-over hid it
  int cursor_shape_ = 0;
  std::optional<Rgb> cursor_colour_;
  bool synchronized_ = false;
  bool blink_ = false;
  bool underline_ = false;
  ModelColour fg_;
  ModelColour bg_;
  int cursor_moves_ = 0;
  int sgr_count_ = 0;
  int palette_sets_ = 0;
  int scrolls_ = 0;
  std::string error_;
};

TerminalCapabilities CapsFor(ColourMode mode, bool synchronized = false) {
  TerminalCapabilities caps;
  caps.colour_mode = mode;
  if (mode == ColourMode::kTerminalPalette) caps.palette = PaletteControl::kOsc4;
  caps.synchronized_output = synchronized;
  return caps;
}

// The colour a person must see for text colour `colour` in `mode`.
Rgb ExpectedRgb(const VirtualPc& pc, int colour, ColourMode mode) {
  const Rgb exact = TextColourRgb(pc.Dac(), colour);
  return mode == ColourMode::kPalette256 ? Xterm256Rgb(NearestXterm256(exact)) : exact;
}

struct Rig {
  explicit Rig(ColourMode colour_mode = ColourMode::kTrueColour, bool synchronized = false)
      : caps(CapsFor(colour_mode, synchronized)) {}

  // Renders a frame (of retrace frame `frame`, for a drawn cursor) and
  // feeds it to the model.
  std::string Frame(std::optional<uint64_t> frame = std::nullopt) {
    std::string bytes = RenderFrame(pc, caps, shown, frame);
    EXPECT_TRUE(model.Feed(bytes)) << model.error();
    EXPECT_FALSE(model.synchronized()) << "a frame left synchronized output on";
    return bytes;
  }

  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2)] = character;
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2 + 1)] = attribute;
  }

  // The model shows the PC's screen, cell for cell, as a person sees it: the
  // glyph, the background, and the foreground and blink unless the glyph is
  // a blank; a steady full block either so or as a blank on its colour.
  // Only the `underlined` cell is underlined, in its foreground even when
  // it is a blank.
  ::testing::AssertionResult ShowsPc(std::optional<CursorPlace> underlined = {}) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const ModelCell& got = model.At(column, row);
        const uint8_t attr = pc.AttrAt(column, row);
        const char32_t glyph = Cp437ToUnicode(pc.CharAt(column, row), Cp437Blanks::kSpaces);
        const bool bright = pc.BrightBackground();
        const bool blink = !bright && (attr & 0x80) != 0;
        const int bg = bright ? attr >> 4 : (attr >> 4) & 7;
        const bool under = underlined == CursorPlace{column, row};
        const bool blank = glyph == U' ' && !under;
        const Rgb fg_rgb = ExpectedRgb(pc, attr & 0x0F, caps.colour_mode);
        std::string what;
        if (glyph == U'\u2588' && !blink && got.code_point == U' ') {
          if (model.Visible(got.bg) != fg_rgb) what = "solid block";
        } else {
          if (got.code_point != glyph) what = "glyph";
          if (!blank && model.Visible(got.fg) != fg_rgb) what = "foreground";
          if (model.Visible(got.bg) != ExpectedRgb(pc, bg, caps.colour_mode)) what = "background";
          if (!blank && got.blink != blink) what = "blink";
          // rxvt-unicode shows SGR 5 as a brighter background.
          if (blank && got.blink) what = "blink on a blank";
        }
        if (got.underline != under) what = "underline";
        if (!what.empty()) {
          return ::testing::AssertionFailure() << "cell " << column << "," << row << ": " << what;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  ScriptedFrontend frontend;
  VirtualPc pc{frontend};
  TerminalCapabilities caps;
  ShownScreen shown;
  TerminalModel model;
};

// A picture with every byte and every attribute somewhere on it.
void FillEveryByte(Rig& rig) {
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    rig.pc.Text()[static_cast<size_t>(i * 2)] = static_cast<uint8_t>(i % 256);
    rig.pc.Text()[static_cast<size_t>(i * 2 + 1)] = static_cast<uint8_t>((i * 7) % 256);
  }
}

constexpr ColourMode kModes[] = {ColourMode::kTrueColour, ColourMode::kPalette256,
                                 ColourMode::kTerminalPalette};

TEST(RendererTest, FirstFrameDrawsEveryCell) {
  for (const ColourMode mode : kModes) {
    for (const bool bright : {false, true}) {
      Rig rig(mode);
      FillEveryByte(rig);
      rig.pc.SetBrightBackground(bright);
      rig.pc.SetCursor(17, 9);
      rig.Frame();
      EXPECT_TRUE(rig.ShowsPc());
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          EXPECT_EQ(rig.model.At(column, row).writes, 1) << column << "," << row;
        }
        // Nothing beyond the PC screen is touched.
        EXPECT_EQ(rig.model.At(kScreenColumns + 1, row).writes, 0) << row;
      }
      EXPECT_EQ(rig.model.At(1, kScreenRows + 1).writes, 0);
      EXPECT_TRUE(rig.model.cursor_visible());
      EXPECT_EQ(rig.model.cursor_column(), 17);
      EXPECT_EQ(rig.model.cursor_row(), 9);
      // The palette path sets all 16 entries first, each once.
      EXPECT_EQ(rig.model.palette_sets(), mode == ColourMode::kTerminalPalette ? 16 : 0);
    }
  }
}

TEST(RendererTest, UnchangedFrameSendsNothing) {
  for (const ColourMode mode : kModes) {
    Rig rig(mode, /*synchronized=*/true);
    FillEveryByte(rig);
    rig.Frame();
    // Not even the synchronized-output brackets.
    EXPECT_EQ(RenderFrame(rig.pc, rig.caps, rig.shown), "");
    // 00h, 20h and FFh are one blank to the terminal.
    rig.Put(3, 3, 0x20, 0x07);
    rig.Frame();
    rig.Put(3, 3, 0x00, 0x07);
    EXPECT_EQ(RenderFrame(rig.pc, rig.caps, rig.shown), "");
    rig.Put(3, 3, 0xFF, 0x07);
    EXPECT_EQ(RenderFrame(rig.pc, rig.caps, rig.shown), "");
  }
}

TEST(RendererTest, OneChangedCellSendsAShortSequence) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);  // hidden: no cursor work at the end
  rig.Frame();
  rig.model.ClearWrites();
  // Grey on black like its neighbours; the blanks were drawn without a
  // foreground, so the letter sets one.
  rig.Put(40, 12, 'X', 0x07);
  const std::string bytes = rig.Frame();
  EXPECT_EQ(bytes, "\x1b[12;40H\x1b[38;2;170;170;170mX");
  EXPECT_EQ(rig.model.At(40, 12).writes, 1);
  EXPECT_TRUE(rig.ShowsPc());

  // The next cell, in new colours: the cursor is already there, and one SGR
  // carries both colours.
  rig.Put(41, 12, 'Y', 0x1E);
  EXPECT_EQ(rig.Frame(), "\x1b[38;2;255;255;85;48;2;0;0;170mY");
  // Grey on blue three cells on: two cells forward, then only the foreground.
  rig.Put(44, 12, 'Z', 0x17);
  EXPECT_EQ(rig.Frame(), "\x1b[2C\x1b[38;2;170;170;170mZ");
  rig.Put(45, 12, 'W', 0x47);
  EXPECT_EQ(rig.Frame(), "\x1b[48;2;170;0;0mW");
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, ShortGapsAreWrittenThroughWhenThatIsShorter) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);
  for (int column = 1; column <= 20; ++column) rig.Put(column, 3, 'a', 0x07);
  rig.Frame();
  // Columns 5 and 8 change: the two unchanged cells between them are sent
  // again (2 bytes) rather than moved over (ESC [ 2 C, 4 bytes).
  rig.Put(5, 3, 'b', 0x07);
  rig.Put(8, 3, 'c', 0x07);
  EXPECT_EQ(rig.Frame(), "\x1b[3;5Hbaac");
  // A gap of four costs as much as the move: moved over.
  rig.Put(9, 3, 'd', 0x07);
  rig.Put(14, 3, 'e', 0x07);
  EXPECT_EQ(rig.Frame(), "d\x1b[4Ce");
  // The pen must show the cells of the gap as they are: here it does not
  // (the gap is grey on black, the pen ends yellow on blue), so a move.
  rig.Put(15, 3, 'f', 0x1E);
  rig.Put(17, 3, 'g', 0x1E);
  EXPECT_EQ(rig.Frame(), "\x1b[38;2;255;255;85;48;2;0;0;170mf\x1b[Cg");
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, RunsOfChangedCellsNeedOneCursorMove) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);
  rig.Frame();
  const int before = rig.model.cursor_moves();
  for (int column = 10; column <= 20; ++column) rig.Put(column, 5, 'a', 0x07);
  for (int column = 30; column <= 35; ++column) rig.Put(column, 5, 'b', 0x07);
  rig.Put(80, 6, 'c', 0x07);
  rig.Put(1, 7, 'd', 0x07);  // right after the last column: a move all the same
  const std::string bytes = rig.Frame();
  EXPECT_EQ(rig.model.cursor_moves() - before, 4);
  // After the last column only the row is known: the next line's start is
  // CNL, three bytes.
  EXPECT_NE(bytes.find("c\x1b[Ed"), std::string::npos);
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, InvisibleColoursAreNotSent) {
  struct Case {
    const char* what;
    uint8_t glyph;
    uint8_t from_attr;
    uint8_t to_attr;
    bool sent;
  };
  const Case cases[] = {
      {"a blank's foreground", ' ', 0x17, 0x1E, false},
      {"a blank's blink", ' ', 0x17, 0x97, false},
      {"a 00h blank's foreground", 0x00, 0x47, 0x4F, false},
      {"a blank's background", ' ', 0x17, 0x27, true},
      {"a full block's background", 0xDB, 0x1E, 0x4E, false},
      {"a full block's foreground", 0xDB, 0x1E, 0x1C, true},
      {"a blinking full block's background", 0xDB, 0x9E, 0xCE, true},
      {"a full block starting to blink", 0xDB, 0x1E, 0x9E, true},
      {"a letter's foreground", 'A', 0x17, 0x1E, true},
      {"a half block's background", 0xDC, 0x1E, 0x4E, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.pc.SetCursorShape(0x2607);
    rig.Put(30, 10, c.glyph, c.from_attr);
    rig.Frame();
    rig.Put(30, 10, c.glyph, c.to_attr);
    const std::string bytes = rig.Frame();
    EXPECT_EQ(!bytes.empty(), c.sent) << c.what;
    EXPECT_TRUE(rig.ShowsPc()) << c.what;
  }
}

TEST(RendererTest, BlanksAreWrittenWithBlinkOff) {
  // Blanks after a blinking cell, or blanks whose own attribute has bit 7:
  // a terminal that draws SGR 5 as a brighter background would show them
  // as grey boxes.
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> cells;  // from column 1 of row 1
  };
  const Case cases[] = {
      {"blanks after a blinking star", {{'*', 0x8E}, {' ', 0x07}, {' ', 0x07}}},
      {"a 00h blank after a blinking letter", {{'A', 0x9F}, {0x00, 0x1F}}},
      {"a blank with bit 7 after one without", {{' ', 0x17}, {' ', 0x97}}},
      {"blanks between blinking letters", {{'a', 0x8E}, {' ', 0x8E}, {'b', 0x8E}}},
      {"a blank after a blinking full block", {{0xDB, 0x8E}, {0xFF, 0x0E}}},
  };
  for (const ColourMode mode : kModes) {
    for (const Case& c : cases) {
      Rig rig(mode);
      rig.Frame();
      for (size_t i = 0; i < c.cells.size(); ++i) {
        rig.Put(static_cast<int>(i) + 1, 1, c.cells[i].first, c.cells[i].second);
      }
      rig.Frame();
      EXPECT_TRUE(rig.ShowsPc()) << c.what;
      for (size_t i = 0; i < c.cells.size(); ++i) {
        if (rig.model.At(static_cast<int>(i) + 1, 1).code_point == U' ') {
          EXPECT_FALSE(rig.model.At(static_cast<int>(i) + 1, 1).blink) << c.what << " " << i;
        }
      }
    }
  }
}

TEST(RendererTest, SteadyFullBlocksShowTheirColourAndNoOtherCellsBackground) {
  // A terminal's block glyph may leave lines of the cell's background: a
  // steady block goes out as a blank on its colour, or as the glyph on its
  // own background when the pen makes that shorter. Never on a background
  // left in the pen by another cell.
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> cells;  // from column 1 of row 1
    std::string sent;  // what row 1's cells go out as
  };
  const Case cases[] = {
      {"blocks after a cell of another background", {{'x', 0x1F}, {0xDB, 0x44}, {0xDB, 0x44}},
       "\x1b[97;44mx\x1b[41m  "},
      {"a block on another background", {{'x', 0x1F}, {0xDB, 0x24}}, "\x1b[97;44mx\x1b[41m "},
      {"a block in a run whose pen fits", {{'a', 0x4E}, {0xDB, 0x4E}, {'b', 0x4E}},
       "\x1b[93;41ma\xe2\x96\x88" "b"},
      {"a blinking block keeps its glyph and background", {{'x', 0x1F}, {0xDB, 0xC4}},
       "\x1b[97;44mx\x1b[5;31;41m\xe2\x96\x88"},
  };
  for (const Case& c : cases) {
    Rig rig(ColourMode::kTerminalPalette);
    rig.Frame();
    for (size_t i = 0; i < c.cells.size(); ++i) {
      rig.Put(static_cast<int>(i) + 1, 1, c.cells[i].first, c.cells[i].second);
    }
    const std::string bytes = rig.Frame();
    EXPECT_NE(bytes.find(c.sent), std::string::npos) << c.what << ": " << bytes;
    EXPECT_TRUE(rig.ShowsPc()) << c.what;
  }
}

TEST(RendererTest, RunOfBlanksKeepsThePenItHas) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);
  rig.Frame();
  // White on blue "ab", blanks in yellow on blue, "cd" in white on blue: the
  // blanks take no foreground change, so one SGR in all.
  const uint8_t attrs[] = {0x1F, 0x1F, 0x1E, 0x1E, 0x1E, 0x1F, 0x1F};
  const char* text = "ab   cd";
  for (int i = 0; i < 7; ++i) rig.Put(10 + i, 2, static_cast<uint8_t>(text[i]), attrs[i]);
  const int sgr_before = rig.model.sgr_count();
  rig.Frame();
  EXPECT_EQ(rig.model.sgr_count() - sgr_before, 1);
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, DacChangeRepaintsOnlyTheCellsUsingTheColour) {
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::kPalette256}) {
    Rig rig(mode);
    rig.pc.SetCursorShape(0x2607);
    rig.Put(1, 1, 'f', 0x01);  // blue foreground
    rig.Put(5, 2, 'b', 0x17);  // blue background
    rig.Put(9, 3, 'x', 0x09);  // light blue: another DAC entry (57)
    rig.Put(9, 4, 'y', 0x47);  // red background
    rig.Frame();
    rig.model.ClearWrites();
    rig.pc.Dac()[1 * 3 + 1] = 40;  // entry 1 (blue) gets some green
    rig.Frame();
    std::set<std::pair<int, int>> written;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (rig.model.At(column, row).writes > 0) written.insert({column, row});
      }
    }
    EXPECT_EQ(written, (std::set<std::pair<int, int>>{{1, 1}, {5, 2}}));
    EXPECT_TRUE(rig.ShowsPc());
  }
}

TEST(RendererTest, PaletteDacChangeSendsOnlyTheChangedEntries) {
  Rig rig(ColourMode::kTerminalPalette);
  rig.pc.SetCursorShape(0x2607);
  rig.Put(1, 1, 'f', 0x01);
  rig.Put(5, 2, 'b', 0x17);
  rig.Frame();
  rig.model.ClearWrites();
  rig.pc.Dac()[1 * 3 + 1] = 40;  // text colour 1, the terminal's blue (entry 4)
  // The cursor's hide, sent again, ends the frame outside the palette
  // sequence: a terminal may repaint only once it reads such a byte.
  EXPECT_EQ(rig.Frame(), "\x1b]4;4;rgb:00/a2/aa\x1b\\\x1b[?25l");
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      EXPECT_EQ(rig.model.At(column, row).writes, 0) << column << "," << row;
    }
  }
  EXPECT_TRUE(rig.ShowsPc());
  // A whole fade step: every text colour but black changes, one sequence each.
  for (size_t i = 0; i < rig.pc.Dac().size(); ++i) {
    rig.pc.Dac()[i] = static_cast<uint8_t>(rig.pc.Dac()[i] / 2);
  }
  const int sets_before = rig.model.palette_sets();
  const std::string step = rig.Frame();
  EXPECT_EQ(rig.model.palette_sets() - sets_before, 15);
  EXPECT_LT(step.size(), 400u);
  EXPECT_TRUE(step.ends_with("\x1b\\\x1b[?25l")) << step.substr(step.size() - 12);
  EXPECT_TRUE(rig.ShowsPc());
  // With the cursor shown, it is shown again; a frame that draws cells ends
  // with them, and needs nothing more.
  rig.pc.SetCursorShape(0x0506);
  rig.Frame();
  rig.pc.Dac()[1 * 3 + 1] = 21;
  EXPECT_EQ(rig.Frame(), "\x1b]4;4;rgb:00/55/55\x1b\\\x1b[?25h");
  rig.pc.Dac()[1 * 3 + 1] = 30;
  rig.Put(5, 2, 'c', 0x17);
  EXPECT_FALSE(rig.Frame().ends_with("\x1b[?25h\x1b[?25h"));
  // Synchronized output ends every frame outside the palette sequences.
  Rig synchronized(ColourMode::kTerminalPalette, /*synchronized=*/true);
  synchronized.Frame();
  synchronized.pc.Dac()[1 * 3 + 1] = 40;
  EXPECT_EQ(synchronized.Frame(), "\x1b[?2026h\x1b]4;4;rgb:00/a2/aa\x1b\\\x1b[?2026l");
}

TEST(RendererTest, AttributeBitSevenBlinksOrBrightensTheBackground) {
  struct Case {
    bool bright_background;
    uint8_t attribute;
    bool blink;
    int background;  // text colour
  };
  const Case cases[] = {
      {false, 0x9E, true, 1},  {true, 0x9E, false, 9},  {false, 0x1E, false, 1},
      {true, 0x1E, false, 1},  {false, 0xF0, true, 7},  {true, 0xF0, false, 15},
  };
  for (const ColourMode mode : kModes) {
    for (const Case& c : cases) {
      Rig rig(mode);
      rig.pc.SetBrightBackground(c.bright_background);
      rig.Put(2, 2, 'B', c.attribute);
      const std::string bytes = rig.Frame();
      const ModelCell& cell = rig.model.At(2, 2);
      EXPECT_EQ(cell.blink, c.blink) << std::hex << int{c.attribute};
      EXPECT_EQ(rig.model.Visible(cell.bg), ExpectedRgb(rig.pc, c.background, mode))
          << std::hex << int{c.attribute};
      EXPECT_EQ(rig.model.Visible(cell.fg), ExpectedRgb(rig.pc, c.attribute & 0x0F, mode));
      // Only a blinking cell ever asks for blink.
      EXPECT_EQ(bytes.find("[0;5;") != std::string::npos ||
                    bytes.find(";5;38") != std::string::npos ||
                    bytes.find("\x1b[5;") != std::string::npos ||
                    bytes.find("\x1b[5m") != std::string::npos,
                c.blink)
          << std::hex << int{c.attribute};
    }
  }
}

TEST(RendererTest, SwitchingBlinkModeRepaintsTheCellsWithBitSeven) {
  for (const ColourMode mode : kModes) {
    Rig rig(mode);
    rig.pc.SetCursorShape(0x2607);
    rig.Put(3, 3, 'A', 0x8F);
    rig.Put(4, 3, 'B', 0x0F);
    rig.Put(6, 3, ' ', 0x90);  // a blank with bit 7: its background changes
    rig.Frame();
    rig.model.ClearWrites();
    rig.pc.SetBrightBackground(true);
    rig.Frame();
    EXPECT_EQ(rig.model.At(3, 3).writes, 1);
    EXPECT_EQ(rig.model.At(4, 3).writes, 0);
    EXPECT_EQ(rig.model.At(6, 3).writes, 1);
    EXPECT_FALSE(rig.model.At(3, 3).blink);
    EXPECT_TRUE(rig.ShowsPc());
    // And back.
    rig.model.ClearWrites();
    rig.pc.SetBrightBackground(false);
    rig.Frame();
    EXPECT_EQ(rig.model.At(3, 3).writes, 1);
    EXPECT_TRUE(rig.model.At(3, 3).blink);
    EXPECT_TRUE(rig.ShowsPc());
  }
}

TEST(RendererTest, CursorFollowsThePcCursorAsAnUnderline) {
  Rig rig;
  rig.Frame();
  EXPECT_TRUE(rig.model.cursor_visible());
  EXPECT_EQ(rig.model.cursor_shape(), 3);
  rig.pc.SetCursor(80, 25);
  EXPECT_EQ(rig.Frame(), "\x1b[25;80H");
  rig.pc.SetCursorShape(0x2607);
  EXPECT_EQ(rig.Frame(), "\x1b[?25l");
  EXPECT_FALSE(rig.model.cursor_visible());
  // Shown again: the shape was set once and stays.
  rig.pc.SetCursorShape(0x0506);
  rig.pc.SetCursor(1, 1);
  EXPECT_EQ(rig.Frame(), "\x1b[H\x1b[?25h");
  // Drawing hides the cursor first and shows it at the end.
  rig.Put(10, 10, 'z', 0x07);
  EXPECT_EQ(rig.Frame(), "\x1b[?25l\x1b[10;10H\x1b[38;2;170;170;170mz\x1b[H\x1b[?25h");
  // Moving it on the same row is a short move.
  rig.pc.SetCursor(6, 1);
  EXPECT_EQ(rig.Frame(), "\x1b[6G");
}

TEST(RendererTest, CursorTakesTheForegroundOfItsCellWhereTheTerminalTakesAColour) {
  for (const ColourMode mode : kModes) {
    Rig rig(mode);
    rig.caps.cursor_colour = true;
    rig.Put(1, 1, 'a', 0x1E);  // yellow on blue
    rig.Put(2, 1, 'b', 0x4E);  // yellow on red
    rig.Put(3, 1, ' ', 0x0C);  // a blank: its foreground all the same
    rig.Frame();
    ASSERT_TRUE(rig.model.cursor_colour().has_value());
    EXPECT_EQ(*rig.model.cursor_colour(), (Rgb{0xFF, 0xFF, 0x55}));
    // Another cell of the same foreground: nothing sent.
    rig.pc.SetCursor(2, 1);
    EXPECT_EQ(rig.Frame().find("\x1b]12;"), std::string::npos);
    rig.pc.SetCursor(3, 1);
    const std::string moved = rig.Frame();
    EXPECT_NE(moved.find("\x1b]12;rgb:ff/55/55\x1b\\"), std::string::npos) << moved;
    // The DAC changes the colour under it: the cursor follows, as a fade's.
    rig.pc.Dac()[60 * 3] = 0x20;
    rig.Frame();
    EXPECT_EQ(*rig.model.cursor_colour(), (Rgb{0x82, 0x55, 0x55}));
    // Hidden, it is not coloured; shown on a cell of another colour, it is.
    rig.pc.SetCursorShape(0x2607);
    rig.pc.SetCursor(1, 1);
    EXPECT_EQ(rig.Frame().find("\x1b]12;"), std::string::npos);
    rig.pc.SetCursorShape(0x0506);
    rig.Frame();
    EXPECT_EQ(*rig.model.cursor_colour(), (Rgb{0xFF, 0xFF, 0x55}));
    EXPECT_TRUE(rig.ShowsPc());
  }
  // A terminal that did not say it takes a colour gets none.
  Rig plain;
  plain.Put(1, 1, 'a', 0x1E);
  EXPECT_EQ(plain.Frame().find("\x1b]12;"), std::string::npos);
}

// A terminal whose cursor the player draws itself, with some text
// and the cursor on (5, 10), an 'A' in yellow on blue.
void SetUpDrawnCursor(Rig& rig) {
  rig.caps.drawn_cursor = true;
  rig.caps.cursor_colour = true;  // not to be used while the cursor is drawn
  FillEveryByte(rig);
  rig.Put(5, 10, 'A', 0x1E);
  rig.Put(6, 10, ' ', 0x0C);  // a blank whose foreground the cursor shows
  rig.pc.SetCursor(5, 10);
  rig.pc.SetCursorShape(0x0607);
}

int CellsWritten(const TerminalModel& model) {
  int written = 0;
  for (int row = 1; row <= kModelRows; ++row) {
    for (int column = 1; column <= kModelColumns; ++column) {
      written += model.At(column, row).writes;
    }
  }
  return written;
}

TEST(RendererTest, ADrawnCursorUnderlinesItsCellInTheFramesTheVgaShowsIt) {
  struct Case {
    uint64_t frame;
    bool on;
  };
  // The VGA's cursor: 8 frames shown, 8 not, from frame 0.
  const Case cases[] = {{0, true},   {7, true},   {8, false},  {15, false},
                        {16, true},  {23, true},  {24, false}, {(uint64_t{1} << 32) + 3, true},
                        {(uint64_t{1} << 32) + 9, false}};
  for (const ColourMode mode : kModes) {
    Rig rig(mode);
    SetUpDrawnCursor(rig);
    rig.Frame(0);
    for (const Case& c : cases) {
      rig.Frame(c.frame);
      const std::optional<CursorPlace> at =
          c.on ? std::optional<CursorPlace>(CursorPlace{5, 10}) : std::nullopt;
      EXPECT_TRUE(rig.ShowsPc(at)) << c.frame;
      // The terminal's own cursor stays hidden and keeps its colour.
      EXPECT_FALSE(rig.model.cursor_visible()) << c.frame;
      EXPECT_FALSE(rig.model.cursor_colour().has_value()) << c.frame;
      // The underline is in the cell's foreground.
      if (c.on) {
        EXPECT_EQ(rig.model.Visible(rig.model.At(5, 10).fg), ExpectedRgb(rig.pc, 0x0E, mode));
      }
    }
  }
}

TEST(RendererTest, EachTurnOfADrawnCursorSendsOnlyItsCell) {
  Rig rig;
  SetUpDrawnCursor(rig);
  rig.Frame(0);
  // Within a phase nothing changes.
  EXPECT_EQ(rig.Frame(5), "");
  rig.model.ClearWrites();
  // The first turn also gives the pen the cell's colours (the last cell of
  // the first frame had others); each after that is the underline alone.
  rig.Frame(8);
  EXPECT_EQ(CellsWritten(rig.model), 1);
  EXPECT_EQ(rig.model.At(5, 10).writes, 1);
  for (const auto& [frame, bytes] : {std::pair<uint64_t, const char*>{16, "\x1b[D\x1b[4mA"},
                                     {24, "\x1b[D\x1b[24mA"},
                                     {32, "\x1b[D\x1b[4mA"}}) {
    rig.model.ClearWrites();
    EXPECT_EQ(rig.Frame(frame), bytes) << frame;
    EXPECT_EQ(CellsWritten(rig.model), 1) << frame;
  }
  EXPECT_TRUE(rig.ShowsPc(CursorPlace{5, 10}));
}

TEST(RendererTest, ADrawnCursorLeavesTheCellsItMovesFromAndGoesWhenHidden) {
  struct Step {
    const char* what;
    int column;
    int row;
    uint16_t shape;
    std::optional<uint64_t> frame;
    std::optional<CursorPlace> underlined;
    int cells_written;  // at most
  };
  const Step steps[] = {
      {"first", 5, 10, 0x0607, 0, CursorPlace{5, 10}, kScreenColumns * kScreenRows},
      {"to a blank", 6, 10, 0x0607, 2, CursorPlace{6, 10}, 2},
      {"down a row", 6, 11, 0x0607, 3, CursorPlace{6, 11}, 2},
      {"off phase, moved", 1, 1, 0x0607, 9, std::nullopt, 1},
      {"on again", 1, 1, 0x0607, 16, CursorPlace{1, 1}, 1},
      {"hidden by the off bit", 1, 1, 0x2607, 17, std::nullopt, 1},
      {"shown", 80, 25, 0x0607, 18, CursorPlace{80, 25}, 1},
      {"a start below its end", 80, 25, 0x0705, 19, std::nullopt, 1},
      {"a block", 40, 12, 0x0007, 20, CursorPlace{40, 12}, 1},
      {"back", 40, 12, 0x0607, 22, CursorPlace{40, 12}, 1},
      {"the picture that stays", 40, 12, 0x0607, std::nullopt, std::nullopt, 1},
  };
  Rig rig;
  SetUpDrawnCursor(rig);
  for (const Step& step : steps) {
    rig.pc.SetCursor(step.column, step.row);
    rig.pc.SetCursorShape(step.shape);
    rig.model.ClearWrites();
    rig.Frame(step.frame);
    EXPECT_TRUE(rig.ShowsPc(step.underlined)) << step.what;
    EXPECT_LE(CellsWritten(rig.model), step.cells_written) << step.what;
    EXPECT_FALSE(rig.model.cursor_visible()) << step.what;
    EXPECT_EQ(DrawnCursorPlace(rig.pc, rig.caps, step.frame), step.underlined) << step.what;
  }
  // Where the terminal's cursor is used, the player draws none.
  Rig plain;
  plain.Frame(0);
  EXPECT_TRUE(plain.ShowsPc());
  EXPECT_TRUE(plain.model.cursor_visible());
  EXPECT_EQ(DrawnCursorPlace(plain.pc, plain.caps, 0), std::nullopt);
}

TEST(RendererTest, ADrawnCursorIsTakenAwayOnTheWayOutAndByAScroll) {
  for (const ColourMode mode : kModes) {
    Rig rig(mode);
    SetUpDrawnCursor(rig);
    rig.Put(5, 10, 0xC4, 0x1E);  // a line
    rig.Frame(0);
    ASSERT_TRUE(rig.ShowsPc(CursorPlace{5, 10}));
    // The way out's bytes: the cell again, as it is, without the underline.
    rig.model.ClearWrites();
    const std::string removal = RemoveDrawnCursor(rig.caps, rig.shown);
    ASSERT_TRUE(rig.model.Feed(removal)) << rig.model.error();
    EXPECT_TRUE(rig.ShowsPc());
    EXPECT_EQ(CellsWritten(rig.model), 1);
    EXPECT_EQ(RemoveDrawnCursor(rig.caps, rig.shown), "");
    // A scroll moves the underlined cell with its row: the cell it lands on
    // is drawn again, though its bytes did not change.
    rig.Frame(16);
    ASSERT_TRUE(rig.ShowsPc(CursorPlace{5, 10}));
    std::copy(rig.pc.Text().begin() + kRowBytes, rig.pc.Text().end(), rig.pc.Text().begin());
    rig.Frame(17);
    EXPECT_GE(rig.model.scrolls(), 1);
    EXPECT_TRUE(rig.ShowsPc(CursorPlace{5, 10}));
  }
}

TEST(RendererTest, AFadeStepOfJoinedPaletteChangesIsFewSequencesAndRepaints) {
  Rig rig(ColourMode::kTerminalPalette);
  rig.caps.palette = PaletteControl::kOsc4Joined;
  rig.pc.SetCursorShape(0x2607);
  rig.Put(1, 1, 'a', 0x1E);
  rig.Put(2, 1, 'b', 0x1C);
  rig.Frame();
  EXPECT_TRUE(rig.ShowsPc());
  rig.model.ClearWrites();
  for (int i = 0; i < 64 * 3; ++i) rig.pc.Dac()[static_cast<size_t>(i)] /= 2;
  const std::string step = rig.Frame();
  // Black stays black: not sent.
  EXPECT_TRUE(step.starts_with("\x1b]4;1;rgb:55/00/00;2;rgb:00/55/00;")) << step;
  EXPECT_TRUE(step.ends_with("\x1b\\\x1b[?25l")) << step;
  // 15 entries changed: three sequences of 7, 7 and 1.
  EXPECT_NE(step.find(";7;rgb:55/55/55\x1b\\\x1b]4;8;"), std::string::npos) << step;
  EXPECT_NE(step.find("\x1b\\\x1b]4;15;rgb:7d/7d/7d\x1b\\"), std::string::npos) << step;
  EXPECT_EQ(rig.model.At(1, 1).writes, 0);
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, WithoutUtf8BoxesComeFromTheLineDrawingSetAndTheRestAsAscii) {
  struct Case {
    const char* what;
    std::vector<uint8_t> glyphs;  // from column 1 of row 1, in 07h
    std::string sent;             // what they go out as, after the pen
  };
  const Case cases[] = {
      {"a box's top", {0xDA, 0xC4, 0xBF}, "\x1b(0lqk"},
      {"double lines as single", {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, "\x1b(0lqkxmj"},
      {"tees and crosses", {0xC3, 0xC5, 0xB4, 0xC2, 0xC1, 0xCE, 0xD8}, "\x1b(0tnuwvnn"},
      {"shades", {0xB0, 0xB1, 0xB2}, "\x1b(0aaa"},
      {"back to ASCII for a small letter", {0xC4, 'a'}, "\x1b(0q\x1b(Ba"},
      // Below 5Fh the two sets are the same: no change of set.
      {"capitals and digits need no change", {0xC4, 'A', '1', '[', 0xC4}, "\x1b(0qA1[q"},
      {"accented letters and signs", {0x82, 0x87, 0x9A, 0xE1, 0xAE}, "ecUB<"},
      {"degree, plus-minus, pound, pi", {0xF8, 0xF1, 0x9C, 0xE3}, "\x1b(0fg}{"},
      {"half blocks and the square", {0xDC, 0xDF, 0xFE}, "_^#"},
  };
  for (const Case& c : cases) {
    ScriptedFrontend frontend;
    VirtualPc pc(frontend);
    pc.SetCursorShape(0x2607);
    TerminalCapabilities caps = CapsFor(ColourMode::kPalette256);
    caps.utf8 = false;
    ShownScreen shown;
    RenderFrame(pc, caps, shown);
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      pc.Text()[i * 2] = c.glyphs[i];
      pc.Text()[i * 2 + 1] = 0x07;
    }
    const std::string bytes = RenderFrame(pc, caps, shown);
    EXPECT_NE(bytes.find(c.sent), std::string::npos) << c.what << ": " << bytes;
    for (const char byte : bytes) {
      EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << c.what << ": not ASCII";
    }
    // Drawn again unchanged: nothing sent.
    EXPECT_EQ(RenderFrame(pc, caps, shown), "") << c.what;
  }
  // A steady full block is the blank on its colour; a blinking one '#'.
  ScriptedFrontend frontend;
  VirtualPc pc(frontend);
  TerminalCapabilities caps = CapsFor(ColourMode::kTerminalPalette);
  caps.utf8 = false;
  ShownScreen shown;
  RenderFrame(pc, caps, shown);
  pc.Text()[0] = 0xDB;
  pc.Text()[1] = 0x1E;
  pc.Text()[2] = 0xDB;
  pc.Text()[3] = 0x9E;
  const std::string blocks = RenderFrame(pc, caps, shown);
  EXPECT_NE(blocks.find("\x1b[103m "), std::string::npos) << blocks;
  EXPECT_NE(blocks.find("5;93;44m#"), std::string::npos) << blocks;
}

TEST(RendererTest, SynchronizedFramesAreBracketedAndKeepTheCursor) {
  Rig rig(ColourMode::kTrueColour, /*synchronized=*/true);
  rig.Frame();
  rig.Put(10, 10, 'z', 0x07);
  // No hiding: the terminal shows the frame whole.
  EXPECT_EQ(rig.Frame(), "\x1b[?2026h\x1b[10;10H\x1b[38;2;170;170;170mz\x1b[H\x1b[?2026l");
  EXPECT_TRUE(rig.model.cursor_visible());
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, LinuxConsolePaletteAndNoCursorShape) {
  TerminalCapabilities caps;
  caps.colour_mode = ColourMode::kTerminalPalette;
  caps.palette = PaletteControl::kLinuxConsole;
  caps.cursor_shape = false;
  ScriptedFrontend frontend;
  VirtualPc pc(frontend);
  ShownScreen shown;
  const std::string first = RenderFrame(pc, caps, shown);
  EXPECT_EQ(first.find(" q"), std::string::npos);
  EXPECT_EQ(first.rfind("\x1b]P0000000\x1b]P1aa0000", 0), 0u) << first.substr(0, 40);
  pc.Dac()[7 * 3] = 0;  // light grey loses its red: the console's entry 7
  EXPECT_EQ(RenderFrame(pc, caps, shown), "\x1b]P700aaaa");
}

TEST(RendererTest, ScrolledRowsMoveOnTheTerminalAndOnlyNewRowsAreSent) {
  struct Case {
    const char* what;
    int top;
    int bottom;
    int shift;
  };
  const Case cases[] = {{"framed window down a row", 3, 24, 1},
                        {"framed window up a row", 3, 24, -1},
                        {"whole screen down a row", 1, 25, 1},
                        {"whole screen a page on", 1, 25, 12}};
  for (const ColourMode mode : kModes) {
    for (const Case& c : cases) {
      Rig rig(mode);
      rig.pc.SetCursorShape(0x2607);
      // A page of distinct rows; the frame rows outside the band stay.
      auto page_row = [&](int row, int page_line) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          rig.Put(column, row, static_cast<uint8_t>('A' + (page_line + column) % 26),
                  static_cast<uint8_t>(0x10 + page_line % 7));
        }
      };
      for (int row = 1; row <= kScreenRows; ++row) page_row(row, row + 40);
      rig.Frame();
      rig.model.ClearWrites();
      for (int row = c.top; row <= c.bottom; ++row) page_row(row, row + 40 + c.shift);
      const std::string bytes = rig.Frame();
      EXPECT_EQ(rig.model.scrolls(), 1) << c.what;
      EXPECT_TRUE(rig.ShowsPc()) << c.what;
      int written_rows = 0;
      for (int row = 1; row <= kScreenRows; ++row) {
        if (rig.model.At(1, row).writes > 0) ++written_rows;
      }
      EXPECT_EQ(written_rows, std::abs(c.shift)) << c.what;
    }
  }
}

TEST(RendererTest, HostileBytesNeverReachTheTerminalAsControls) {
  Rig rig;
  const std::string hostile = "\x1b[2J\x1b]2;t\x07\x9b" "31m\x0e\x0f\x08\x7f\r\n\x1b" "c";
  for (size_t i = 0; i < hostile.size(); ++i) {
    rig.Put(static_cast<int>(i) + 1, 1, static_cast<uint8_t>(hostile[i]), 0x07);
  }
  const std::string bytes = rig.Frame();
  EXPECT_TRUE(rig.ShowsPc());
  EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(RendererTest, ClearedScreenIsDrawnAgainInFull) {
  Rig rig;
  FillEveryByte(rig);
  rig.Frame();
  ClearShownScreen(rig.shown);
  TerminalModel fresh;
  rig.model = fresh;
  const std::string bytes = rig.Frame();
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_TRUE(rig.ShowsPc());
  EXPECT_EQ(rig.model.At(80, 25).writes, 1);
}

// A title screen like a presentation's: a double frame, a title, a few lines
// of text in three colours on blue.
void FillTitleScreen(VirtualPc& pc) {
  auto put = [&](int column, int row, uint8_t ch, uint8_t attr) {
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2)] = ch;
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2 + 1)] = attr;
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool edge_row = row == 1 || row == kScreenRows;
      const bool edge_column = column == 1 || column == kScreenColumns;
      uint8_t ch = ' ';
      if (edge_row && edge_column) {
        ch = row == 1 ? (column == 1 ? 0xC9 : 0xBB) : (column == 1 ? 0xC8 : 0xBC);
      } else if (edge_row) {
        ch = 0xCD;
      } else if (edge_column) {
        ch = 0xBA;
      }
      put(column, row, ch, 0x1B);
    }
  }
  const std::string title = " A presentation in text ";
  for (size_t i = 0; i < title.size(); ++i) put(28 + static_cast<int>(i), 1, static_cast<uint8_t>(title[i]), 0x1E);
  for (int row = 5; row <= 20; row += 3) {
    const std::string line = "Line of body text, row " + std::to_string(row) + ", with \x10 marks \x11";
    for (size_t i = 0; i < line.size(); ++i) put(6 + static_cast<int>(i), row, static_cast<uint8_t>(line[i]), 0x1F);
  }
}

TEST(RendererTest, BytesForOneFullPicture) {
  for (const ColourMode mode : kModes) {
    Rig rig(mode);
    FillTitleScreen(rig.pc);
    rig.pc.SetCursorShape(0x2607);
    const std::string bytes = rig.Frame();
    EXPECT_TRUE(rig.ShowsPc());
    // Glyph bytes are the floor; on top come one move per row and a colour
    // change where the colour changes, nothing per cell.
    size_t glyph_bytes = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        glyph_bytes += Cp437GlyphUtf8(rig.pc.CharAt(column, row), Cp437Blanks::kSpaces).size();
      }
    }
    EXPECT_LE(rig.model.cursor_moves(), kScreenRows);
    EXPECT_LE(rig.model.sgr_count(), 1 + 2 * 7);
    std::cout << "[ bytes    ] one full picture (mode " << static_cast<int>(mode)
              << "): " << bytes.size() << " bytes, of which glyphs " << glyph_bytes << "\n";
  }
}

}  // namespace
}  // namespace cellshow::terminal
