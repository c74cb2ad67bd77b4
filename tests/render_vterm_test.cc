// Every byte the renderer sends, read by a real terminal emulator (libvterm):
// after every frame of every recorded scenario, in every colour mode, with
// and without synchronized output, in a terminal of exactly 80 x 25 and in
// a larger one, across a resize, and on frames changed at random, the
// emulator's screen must be the PC's screen as a person sees it — the glyph
// of every cell, its background, its foreground and blink where the glyph
// shows them — with the cursor where the PC's is and nothing outside the
// 80 x 25 cells. libvterm does not act on palette settings, so this test
// keeps the terminal's 16 palette colours itself from the OSC 4 sequences
// it sees, and resolves cells drawn in them through it.

#include <vterm.h>

#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/frame_machine.h"
#include "bench/scenarios.h"
#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/colour.h"
#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/renderer.h"
#include "platform/cp437.h"
#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

class VtermCheck {
 public:
  VtermCheck(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks kCallbacks = {
        /*damage=*/nullptr,      /*moverect=*/nullptr, /*movecursor=*/nullptr,
        /*settermprop=*/&OnProp, /*bell=*/nullptr,     /*resize=*/nullptr,
        /*sb_pushline=*/nullptr, /*sb_popline=*/nullptr,
    };
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    static const VTermParserCallbacks kFallbacks = {
        /*text=*/nullptr, /*control=*/nullptr, /*escape=*/nullptr, /*csi=*/nullptr,
        /*osc=*/&OnOsc,   /*dcs=*/nullptr,     /*resize=*/nullptr,
    };
    vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermCheck() { vterm_free(vt_); }
  VtermCheck(const VtermCheck&) = delete;
  VtermCheck& operator=(const VtermCheck&) = delete;

  void Feed(const std::string& bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }

  // The emulator shows the PC as a person must see it in `mode`.
  ::testing::AssertionResult Shows(const VirtualPc& pc, ColourMode mode) const {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenColumns; ++col) {
        if (auto wrong = CellWrong(pc, mode, row, col)) {
          return ::testing::AssertionFailure()
                 << "cell column " << col + 1 << ", row " << row + 1 << ": " << *wrong;
        }
      }
    }
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        if (row < kScreenRows && col < kScreenColumns) continue;
        const VTermScreenCell cell = CellAt(row, col);
        if ((cell.chars[0] != 0 && cell.chars[0] != ' ') || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
          return ::testing::AssertionFailure()
                 << "outside the PC screen, column " << col + 1 << ", row " << row + 1
                 << " was drawn";
        }
      }
    }
    if (cursor_visible_ == pc.CursorHidden()) {
      return ::testing::AssertionFailure()
             << "cursor " << (cursor_visible_ ? "shown" : "hidden") << " on the terminal";
    }
    if (!pc.CursorHidden()) {
      VTermPos pos{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
      if (pos.row != pc.CursorRow() - 1 || pos.col != pc.CursorColumn() - 1) {
        return ::testing::AssertionFailure() << "cursor at column " << pos.col + 1 << ", row "
                                             << pos.row + 1 << ", the PC's at "
                                             << pc.CursorColumn() << ", " << pc.CursorRow();
      }
      if (cursor_shape_ != VTERM_PROP_CURSORSHAPE_UNDERLINE) {
        return ::testing::AssertionFailure() << "cursor not an underline";
      }
    }
    return ::testing::AssertionSuccess();
  }

  int palette_sets() const { return palette_sets_; }

 private:
  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
  }

  std::optional<Rgb> Visible(const VTermColor& colour) const {
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      const int index = colour.indexed.idx;
      if (index >= 16) return Xterm256Rgb(index);
      if (!palette_[static_cast<size_t>(index)]) return std::nullopt;
      return palette_[static_cast<size_t>(index)];
    }
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return std::nullopt;
    }
    return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }

  static Rgb Expected(const VirtualPc& pc, int colour, ColourMode mode) {
    const Rgb exact = TextColourRgb(pc.Dac(), colour);
    return mode == ColourMode::kPalette256 ? Xterm256Rgb(NearestXterm256(exact)) : exact;
  }

  static std::string Hex(const std::optional<Rgb>& rgb) {
    if (!rgb) return "unknown";
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", rgb->red, rgb->green, rgb->blue);
    return text;
  }

  std::optional<std::string> CellWrong(const VirtualPc& pc, ColourMode mode, int row,
                                       int col) const {
    const VTermScreenCell cell = CellAt(row, col);
    const uint8_t attr = pc.AttrAt(col + 1, row + 1);
    const char32_t glyph = Cp437ToUnicode(pc.CharAt(col + 1, row + 1), Cp437Blanks::kSpaces);
    const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    const bool bright = pc.BrightBackground();
    const bool blink = !bright && (attr & 0x80) != 0;
    const Rgb fg = Expected(pc, attr & 0x0F, mode);
    const Rgb bg = Expected(pc, bright ? attr >> 4 : (attr >> 4) & 7, mode);
    // A steady full block is solid in its colour: a blank on that colour is
    // the same picture.
    if (glyph == U'\u2588' && !blink && shown == U' ') {
      if (Visible(cell.bg) != fg) return "solid block " + Hex(Visible(cell.bg)) + ", want " + Hex(fg);
      return std::nullopt;
    }
    if (shown != glyph) return "glyph " + std::to_string(shown) + ", want " + std::to_string(glyph);
    const bool blank = glyph == U' ';
    if (Visible(cell.bg) != bg) {
      return "background " + Hex(Visible(cell.bg)) + ", want " + Hex(bg);
    }
    if (!blank && Visible(cell.fg) != fg) {
      return "foreground " + Hex(Visible(cell.fg)) + ", want " + Hex(fg);
    }
    if (!blank && (cell.attrs.blink != 0) != blink) return std::string("blink");
    if (cell.attrs.bold || cell.attrs.underline || cell.attrs.reverse || cell.attrs.italic) {
      return std::string("an attribute the renderer never sets");
    }
    return std::nullopt;
  }

  static int OnProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermCheck*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    return 1;
  }

  static int OnOsc(const char* command, size_t length, void* user) {
    auto* self = static_cast<VtermCheck*>(user);
    const std::string text(command, length);
    unsigned entry = 0;
    if (text == "104") {
      self->palette_.fill(std::nullopt);
      return 1;
    }
    if (std::sscanf(text.c_str(), "104;%u", &entry) == 1 && entry < 16) {
      self->palette_[entry] = std::nullopt;
      return 1;
    }
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    if (std::sscanf(text.c_str(), "4;%u;rgb:%2x/%2x/%2x", &entry, &red, &green, &blue) == 4 &&
        entry < 16) {
      self->palette_[entry] = Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                  static_cast<uint8_t>(blue)};
      ++self->palette_sets_;
    }
    return 1;
  }

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::array<std::optional<Rgb>, 16> palette_{};
  int palette_sets_ = 0;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

struct ModeCase {
  const char* name;
  ColourMode mode;
  bool synchronized;
};

constexpr ModeCase kModeCases[] = {
    {"24-bit", ColourMode::kTrueColour, false},
    {"256 colours", ColourMode::kPalette256, false},
    {"palette", ColourMode::kTerminalPalette, false},
    {"24-bit synchronized", ColourMode::kTrueColour, true},
    {"palette synchronized", ColourMode::kTerminalPalette, true},
};

TerminalCapabilities CapsOf(const ModeCase& c) {
  TerminalCapabilities caps;
  caps.colour_mode = c.mode;
  if (c.mode == ColourMode::kTerminalPalette) caps.palette = PaletteControl::kOsc4;
  caps.synchronized_output = c.synchronized;
  return caps;
}

const std::vector<bench::Scenario>& Scenarios() {
  static const std::vector<bench::Scenario> scenarios = bench::RecordScenarios();
  return scenarios;
}

struct Size {
  int rows;
  int cols;
};

TEST(RenderVtermTest, EveryScenarioInEveryModeAfterEveryFrame) {
  ASSERT_FALSE(Scenarios().empty());
  for (const bench::Scenario& scenario : Scenarios()) {
    ASSERT_GT(scenario.frames.size(), 1u) << scenario.name;
    for (const ModeCase& mode : kModeCases) {
      for (const Size size : {Size{25, 80}, Size{30, 100}}) {
        SCOPED_TRACE(scenario.name + ", " + mode.name + ", " + std::to_string(size.cols) + "x" +
                     std::to_string(size.rows));
        const TerminalCapabilities caps = CapsOf(mode);
        VtermCheck vt(size.rows, size.cols);
        vt.Feed(TakeOverSequence(caps));
        bench::FrameMachine machine;
        ShownScreen shown;
        shown.terminal_columns = size.cols;
        for (size_t i = 0; i < scenario.frames.size(); ++i) {
          machine.Load(scenario.frames[i]);
          vt.Feed(RenderFrame(machine.pc(), caps, shown));
          ASSERT_TRUE(vt.Shows(machine.pc(), mode.mode)) << "after frame " << i;
        }
      }
    }
  }
}

TEST(RenderVtermTest, ResizeInTheMiddleOfEachScenarioRedrawsWhole) {
  for (const bench::Scenario& scenario : Scenarios()) {
    for (const ModeCase& mode : kModeCases) {
      SCOPED_TRACE(scenario.name + ", " + mode.name);
      const TerminalCapabilities caps = CapsOf(mode);
      VtermCheck vt(25, 80);
      vt.Feed(TakeOverSequence(caps));
      bench::FrameMachine machine;
      ShownScreen shown;
      shown.terminal_columns = 80;
      const size_t middle = scenario.frames.size() / 2;
      for (size_t i = 0; i < scenario.frames.size(); ++i) {
        if (i == middle) {
          // As the front end does on SIGWINCH: the terminal may have kept,
          // reflowed or lost any part of the picture.
          vt.Resize(26, 81);
          ClearShownScreen(shown);
          shown.terminal_columns = 81;
        }
        machine.Load(scenario.frames[i]);
        vt.Feed(RenderFrame(machine.pc(), caps, shown));
        ASSERT_TRUE(vt.Shows(machine.pc(), mode.mode)) << "after frame " << i;
      }
    }
  }
}

TEST(RenderVtermTest, PalettePathEndsWithThePictureInDirectColours) {
  // At the end the terminal gets its own palette back: the last picture is
  // drawn once more in 24-bit or 256 colours, then the palette is reset.
  for (const ColourMode direct : {ColourMode::kTrueColour, ColourMode::kPalette256}) {
    const bench::Scenario& scenario = Scenarios().front();
    TerminalCapabilities caps = CapsOf(ModeCase{"palette", ColourMode::kTerminalPalette, false});
    caps.direct_colour_mode = direct;
    VtermCheck vt(30, 100);
    vt.Feed(TakeOverSequence(caps));
    bench::FrameMachine machine;
    ShownScreen shown;
    for (const RecordedFrame& frame : scenario.frames) {
      machine.Load(frame);
      vt.Feed(RenderFrame(machine.pc(), caps, shown));
    }
    EXPECT_GT(vt.palette_sets(), 0);
    TerminalCapabilities last = caps;
    last.colour_mode = direct;
    last.palette = PaletteControl::kNone;
    vt.Feed(RenderFrame(machine.pc(), last, shown));
    vt.Feed(PaletteRestoreSequence(caps.palette, caps.reported_palette));
    EXPECT_TRUE(vt.Shows(machine.pc(), direct));
  }
}

// Frames changed at random in the ways a presentation changes them: cells
// and runs rewritten, bands of rows moved by whole rows, the DAC scaled,
// blink and bright backgrounds switched, the cursor moved, shown and hidden.
void Mutate(std::mt19937& random, VirtualPc& pc) {
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  TextScreen& text = pc.Text();
  switch (pick(0, 9)) {
    case 0:
    case 1: {  // a run of cells in one attribute
      const int row = pick(1, kScreenRows);
      const int first = pick(1, kScreenColumns);
      const int last = pick(first, kScreenColumns);
      const auto attr = static_cast<uint8_t>(pick(0, 255));
      for (int column = first; column <= last; ++column) {
        const size_t at = static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2);
        text[at] = static_cast<uint8_t>(pick(0, 3) == 0 ? ' ' : pick(0, 255));
        text[at + 1] = pick(0, 4) == 0 ? static_cast<uint8_t>(pick(0, 255)) : attr;
      }
      break;
    }
    case 2:
    case 3: {  // a band scrolled by whole rows, new rows coming in
      const int top = pick(1, kScreenRows - 1);
      const int bottom = pick(top + 1, kScreenRows);
      const int distance = pick(1, bottom - top);
      const bool up = pick(0, 1) == 0;
      const std::vector<uint8_t> band(text.begin() + (top - 1) * kRowBytes,
                                      text.begin() + bottom * kRowBytes);
      for (int row = top; row <= bottom; ++row) {
        const int source = up ? row + distance : row - distance;
        uint8_t* to = text.data() + (row - 1) * kRowBytes;
        if (source >= top && source <= bottom) {
          std::copy_n(band.data() + (source - top) * kRowBytes, kRowBytes, to);
        } else {
          for (int i = 0; i < kRowBytes; ++i) to[i] = static_cast<uint8_t>(pick(0, 255));
        }
      }
      break;
    }
    case 4: {  // a fade step: the DAC scaled
      const int level = pick(0, 63);
      for (uint8_t& component : pc.Dac()) component = static_cast<uint8_t>(component * level / 63);
      break;
    }
    case 5:
      pc.Dac() = StandardVgaPalette();
      break;
    case 6:
      pc.SetBrightBackground(!pc.BrightBackground());
      break;
    case 7:
      pc.SetCursor(pick(1, kScreenColumns), pick(1, kScreenRows));
      break;
    case 8:
      pc.SetCursorShape(pc.CursorHidden() ? 0x0607 : 0x2607);
      break;
    default: {  // a few single cells
      for (int n = pick(1, 6); n > 0; --n) {
        const size_t at = static_cast<size_t>(pick(0, kScreenColumns * kScreenRows - 1)) * 2;
        text[at] = static_cast<uint8_t>(pick(0, 255));
        text[at + 1] = static_cast<uint8_t>(pick(0, 255));
      }
      break;
    }
  }
}

TEST(RenderVtermTest, RandomFramesInEveryMode) {
  for (const ModeCase& mode : kModeCases) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(mode.name) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      const TerminalCapabilities caps = CapsOf(mode);
      VtermCheck vt(seed % 2 == 0 ? 25 : 30, seed % 2 == 0 ? 80 : 100);
      vt.Feed(TakeOverSequence(caps));
      ScriptedFrontend frontend;
      VirtualPc pc(frontend);
      ShownScreen shown;
      shown.terminal_columns = seed % 2 == 0 ? 80 : 100;
      for (int frame = 0; frame < 400; ++frame) {
        // Several changes may come between two frames.
        const int changes = std::uniform_int_distribution<int>(1, 3)(random);
        for (int n = 0; n < changes; ++n) Mutate(random, pc);
        vt.Feed(RenderFrame(pc, caps, shown));
        ASSERT_TRUE(vt.Shows(pc, mode.mode)) << "after frame " << frame;
      }
    }
  }
}

// After a character written into column 80 a terminal 80 wide leaves the
// cursor on column 80 (the wrap waits for the next character) and a wider
// one moves it to 81: a relative move from either would land a column
// apart. The next cell drawn, or the cursor put, a few columns to the left
// must land where it belongs on both.
TEST(RenderVtermTest, AMoveAfterTheLastColumnLandsOnEveryWidth) {
  struct Case {
    const char* name;
    int next_column;  // 0: no second cell, only the cursor moves
    int next_row;
    int cursor_column;
    int cursor_row;
  };
  const Case cases[] = {
      {"a cell on the next row", 78, 11, 1, 1},
      {"the cursor on the same row", 0, 0, 77, 10},
  };
  const TerminalCapabilities caps = CapsOf(kModeCases[0]);
  for (const Case& c : cases) {
    for (const int width : {80, 100}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(width) + " wide");
      VtermCheck vt(25, width);
      vt.Feed(TakeOverSequence(caps));
      ScriptedFrontend frontend;
      VirtualPc pc(frontend);
      ShownScreen shown;
      shown.terminal_columns = width;
      vt.Feed(RenderFrame(pc, caps, shown));
      auto put = [&](int column, int row, uint8_t character) {
        const size_t at = static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2);
        pc.Text()[at] = character;
        pc.Text()[at + 1] = 0x1E;
      };
      put(kScreenColumns, 10, 'X');
      if (c.next_column != 0) put(c.next_column, c.next_row, 'Y');
      pc.SetCursor(c.cursor_column, c.cursor_row);
      vt.Feed(RenderFrame(pc, caps, shown));
      EXPECT_TRUE(vt.Shows(pc, caps.colour_mode));
    }
  }
}

}  // namespace
}  // namespace cellshow::terminal
