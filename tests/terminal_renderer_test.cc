// The renderer: what it sends for a frame, read back through a small model of
// a terminal that understands exactly the sequences the renderer may send and
// fails the test on any other control byte.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scripted_frontend.h"
#include "platform/terminal/colour.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/renderer.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

// A terminal wider and taller than the PC screen, as most are: nothing may
// depend on its right margin.
constexpr int kModelColumns = 100;
constexpr int kModelRows = 30;

struct ModelCell {
  char32_t code_point = U' ';
  ShownColour fg;
  ShownColour bg;
  bool blink = false;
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
  void ClearWrites() {
    for (ModelCell& cell : cells_) cell.writes = 0;
  }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool blink() const { return blink_; }
  const std::string& error() const { return error_; }
  int cursor_moves() const { return cursor_moves_; }
  int sgr_count() const { return sgr_count_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  bool Escape(const std::string& bytes, size_t& i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return Fail("ESC without [");
    size_t j = i + 2;
    std::string params;
    while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) >= 0x30 &&
           static_cast<uint8_t>(bytes[j]) <= 0x3F) {
      params += bytes[j++];
    }
    if (j >= bytes.size()) return Fail("unfinished CSI");
    const char final_byte = bytes[j];
    i = j + 1;
    if (final_byte == 'H') return CursorTo(params);
    if (final_byte == 'm') return Sgr(params);
    if (params == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
      return true;
    }
    return Fail("unexpected CSI " + params + final_byte);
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

  bool CursorTo(const std::string& params) {
    const std::vector<int> n = Numbers(params);
    row_ = std::max(1, n[0]);
    column_ = n.size() > 1 ? std::max(1, n[1]) : 1;
    ++cursor_moves_;
    return row_ <= kModelRows && column_ <= kModelColumns ? true : Fail("cursor off screen");
  }

  bool Sgr(const std::string& params) {
    ++sgr_count_;
    const std::vector<int> n = Numbers(params);
    for (size_t k = 0; k < n.size(); ++k) {
      switch (n[k]) {
        case 0: blink_ = false; fg_known_ = bg_known_ = false; break;
        case 5: blink_ = true; break;
        case 25: blink_ = false; break;
        case 38:
        case 48: {
          ShownColour colour;
          if (k + 2 < n.size() && n[k + 1] == 5) {
            colour.index = n[k + 2];
            colour.rgb = Xterm256Rgb(n[k + 2]);
            k += 2;
          } else if (k + 4 < n.size() && n[k + 1] == 2) {
            colour.rgb = Rgb{static_cast<uint8_t>(n[k + 2]), static_cast<uint8_t>(n[k + 3]),
                             static_cast<uint8_t>(n[k + 4])};
            k += 4;
          } else {
            return Fail("bad colour in SGR " + params);
          }
          if (n[k - (colour.index >= 0 ? 2 : 4)] == 38) {
            fg_ = colour;
            fg_known_ = true;
          } else {
            bg_ = colour;
            bg_known_ = true;
          }
          break;
        }
        default: return Fail("unexpected SGR " + params);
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
    if (!fg_known_ || !bg_known_) return Fail("glyph drawn in the terminal's default colours");
    if (column_ > kModelColumns) return Fail("glyph past the right margin");
    ModelCell& cell = cells_[static_cast<size_t>((row_ - 1) * kModelColumns + (column_ - 1))];
    cell.code_point = cp;
    cell.fg = fg_;
    cell.bg = bg_;
    cell.blink = blink_;
    ++cell.writes;
    ++column_;
    return true;
  }

  std::vector<ModelCell> cells_;
  int column_ = 1;
  int row_ = 1;
  bool cursor_visible_ = false;  // the take-over hid it
  bool blink_ = false;
  ShownColour fg_;
  ShownColour bg_;
  bool fg_known_ = false;
  bool bg_known_ = false;
  int cursor_moves_ = 0;
  int sgr_count_ = 0;
  std::string error_;
};

struct Rig {
  explicit Rig(ColourMode colour_mode = ColourMode::kTrueColour) : mode(colour_mode) {}

  // Renders a frame and feeds it to the model.
  std::string Frame() {
    std::string bytes = RenderFrame(pc, mode, shown);
    EXPECT_TRUE(model.Feed(bytes)) << model.error();
    return bytes;
  }

  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2)] = character;
    pc.Text()[static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2 + 1)] = attribute;
  }

  // The model shows the PC's screen, cell for cell.
  ::testing::AssertionResult ShowsPc() const {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const ModelCell& got = model.At(column, row);
        const ShownCell want = ResolveCell(pc, column, row, mode);
        const char32_t glyph = Cp437CodePoint(pc.CharAt(column, row));
        if (got.code_point != glyph || got.fg != want.fg || got.bg != want.bg ||
            got.blink != want.blink) {
          return ::testing::AssertionFailure() << "cell " << column << "," << row << " differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  ScriptedFrontend frontend;
  VirtualPc pc{frontend};
  ColourMode mode;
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

TEST(RendererTest, FirstFrameDrawsEveryCell) {
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::kPalette256}) {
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
    }
  }
}

TEST(RendererTest, UnchangedFrameSendsNothing) {
  Rig rig;
  FillEveryByte(rig);
  rig.Frame();
  EXPECT_EQ(RenderFrame(rig.pc, rig.mode, rig.shown), "");
  // 00h, 20h and FFh are one blank to the terminal.
  rig.Put(3, 3, 0x20, 0x07);
  rig.Frame();
  rig.Put(3, 3, 0x00, 0x07);
  EXPECT_EQ(RenderFrame(rig.pc, rig.mode, rig.shown), "");
  rig.Put(3, 3, 0xFF, 0x07);
  EXPECT_EQ(RenderFrame(rig.pc, rig.mode, rig.shown), "");
}

TEST(RendererTest, OneChangedCellSendsAShortSequence) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);  // hidden: no cursor work at the end
  rig.Frame();
  rig.model.ClearWrites();
  rig.Put(40, 12, 'X', 0x07);  // same colours as its neighbours
  const std::string bytes = rig.Frame();
  EXPECT_EQ(bytes, "\x1b[12;40HX");
  EXPECT_EQ(rig.model.At(40, 12).writes, 1);
  EXPECT_TRUE(rig.ShowsPc());

  // The next cell, in new colours: the cursor is already there, and one SGR
  // carries both colours.
  rig.Put(41, 12, 'Y', 0x1E);
  EXPECT_EQ(rig.Frame(), "\x1b[38;2;255;255;85;48;2;0;0;170mY");
  // Grey on blue three cells on: a move, then only the foreground.
  rig.Put(44, 12, 'Z', 0x17);
  EXPECT_EQ(rig.Frame(), "\x1b[12;44H\x1b[38;2;170;170;170mZ");
  rig.Put(45, 12, 'W', 0x47);
  EXPECT_EQ(rig.Frame(), "\x1b[48;2;170;0;0mW");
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
  rig.Frame();
  EXPECT_EQ(rig.model.cursor_moves() - before, 4);
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, DacChangeRepaintsOnlyTheCellsUsingTheColour) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);
  rig.Put(1, 1, 'f', 0x01);   // blue foreground
  rig.Put(5, 2, 'b', 0x17);   // blue background
  rig.Put(9, 3, 'x', 0x09);   // light blue: another DAC entry (57)
  rig.Put(9, 4, 'y', 0x47);   // red background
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
  for (const Case& c : cases) {
    Rig rig;
    rig.pc.SetBrightBackground(c.bright_background);
    rig.Put(2, 2, 'B', c.attribute);
    const std::string bytes = rig.Frame();
    const ModelCell& cell = rig.model.At(2, 2);
    EXPECT_EQ(cell.blink, c.blink) << std::hex << int{c.attribute};
    EXPECT_EQ(cell.bg.rgb, TextColourRgb(rig.pc.Dac(), c.background)) << std::hex
                                                                       << int{c.attribute};
    EXPECT_EQ(cell.fg.rgb, TextColourRgb(rig.pc.Dac(), c.attribute & 0x0F));
    // Only a blinking cell ever asks for blink.
    EXPECT_EQ(bytes.find("[0;5;") != std::string::npos || bytes.find(";5;38") != std::string::npos ||
                  bytes.find("\x1b[5;") != std::string::npos || bytes.find("\x1b[5m") != std::string::npos,
              c.blink)
        << std::hex << int{c.attribute};
  }
}

TEST(RendererTest, SwitchingBlinkModeRepaintsTheCellsWithBitSeven) {
  Rig rig;
  rig.pc.SetCursorShape(0x2607);
  rig.Put(3, 3, 'A', 0x8F);
  rig.Put(4, 3, 'B', 0x0F);
  rig.Frame();
  rig.model.ClearWrites();
  rig.pc.SetBrightBackground(true);
  rig.Frame();
  EXPECT_EQ(rig.model.At(3, 3).writes, 1);
  EXPECT_EQ(rig.model.At(4, 3).writes, 0);
  EXPECT_FALSE(rig.model.At(3, 3).blink);
  EXPECT_TRUE(rig.ShowsPc());
}

TEST(RendererTest, CursorFollowsThePcCursor) {
  Rig rig;
  rig.Frame();
  EXPECT_TRUE(rig.model.cursor_visible());
  rig.pc.SetCursor(80, 25);
  EXPECT_EQ(rig.Frame(), "\x1b[25;80H");
  rig.pc.SetCursorShape(0x2607);
  EXPECT_EQ(rig.Frame(), "\x1b[?25l");
  EXPECT_FALSE(rig.model.cursor_visible());
  rig.pc.SetCursorShape(0x0506);
  rig.pc.SetCursor(1, 1);
  EXPECT_EQ(rig.Frame(), "\x1b[H\x1b[?25h");
  // Drawing hides the cursor first and shows it at the end.
  rig.Put(10, 10, 'z', 0x07);
  EXPECT_EQ(rig.Frame(), "\x1b[?25l\x1b[10;10Hz\x1b[H\x1b[?25h");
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

TEST(RendererTest, ResizeForgetsWhatWasShown) {
  Rig rig;
  rig.Frame();
  ForgetShownScreen(rig.shown);
  TerminalModel fresh;
  rig.model = fresh;
  rig.Frame();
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
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::kPalette256}) {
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
        glyph_bytes += Cp437Utf8(rig.pc.CharAt(column, row)).size();
      }
    }
    EXPECT_LE(rig.model.cursor_moves(), kScreenRows);
    EXPECT_LE(rig.model.sgr_count(), 1 + 2 * 7);
    const std::string name = mode == ColourMode::kTrueColour ? "truecolour" : "palette256";
    std::cout << "[ bytes    ] one full picture (" << name << "): " << bytes.size()
              << " bytes, of which glyphs " << glyph_bytes << "\n";
    ::testing::Test::RecordProperty("full_picture_bytes_" + name, static_cast<int>(bytes.size()));

    // The blank screen the player starts from: light grey on black.
    Rig blank(mode);
    const std::string blank_bytes = blank.Frame();
    std::cout << "[ bytes    ] blank screen (" << name << "): " << blank_bytes.size() << " bytes\n";
  }
}

}  // namespace
}  // namespace cellshow::terminal
