// The window front end's parts that need no window: where the picture goes,
// scaling band by band, SDL's keys as PC keys, the text left at the end, the
// options, and which front end a program plays in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontends/window/held_end.h"
#include "frontends/window/scaler.h"
#include "frontends/window/sdl_keys.h"
#include "frontends/window/teletype.h"
#include "frontends/window/window_frontend.h"
#include "frontends/window/window_layout.h"
#include "pixels/screen_picture.h"
#include "platform/frontend_choice.h"
#include "platform/touch_gestures.h"
#include "tests/support/run_program.h"

namespace cellshow::window {
namespace {

TEST(WindowLayoutTest, WholeScalesFitTheRoomAndSmoothFillsIt) {
  const Size picture{720, 400};
  const LayoutOptions sharp;
  const LayoutOptions aspect{true, Scaling::kSharp};
  const LayoutOptions smooth{false, Scaling::kSmooth};
  const LayoutOptions smooth_aspect{true, Scaling::kSmooth};
  struct Case {
    LayoutOptions options;
    Size drawable;
    Rect want;
  };
  const Case cases[] = {
      {sharp, {720, 400}, {0, 0, 720, 400}},
      {sharp, {1440, 800}, {0, 0, 1440, 800}},
      {sharp, {1000, 700}, {140, 150, 720, 400}},
      {sharp, {1920, 1080}, {240, 140, 1440, 800}},
      {sharp, {3840, 2160}, {120, 80, 3600, 2000}},
      {sharp, {2159, 1200}, {359, 200, 1440, 800}},
      {aspect, {720, 540}, {0, 0, 720, 540}},
      {aspect, {1920, 1080}, {240, 0, 1440, 1080}},
      {aspect, {1600, 900}, {440, 180, 720, 540}},
      {smooth, {1000, 1000}, {0, 222, 1000, 555}},
      {smooth, {1920, 1200}, {0, 67, 1920, 1066}},
      {smooth_aspect, {1920, 1080}, {240, 0, 1440, 1080}},
      // Smaller than the picture, it is shrunk to fit whatever the mode.
      {sharp, {360, 400}, {0, 100, 360, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawable.width) + "x" + std::to_string(c.drawable.height) +
                 (c.options.monitor_aspect ? " aspect" : "") +
                 (c.options.scaling == Scaling::kSmooth ? " smooth" : ""));
    const Rect got = PictureRect(picture, c.options, c.drawable);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
  EXPECT_EQ(LargestScale(picture, sharp, {1584, 852}), 2);
  EXPECT_EQ(LargestScale(picture, sharp, {1350, 700}), 1);
  EXPECT_EQ(LargestScale(picture, sharp, {100, 100}), 1);
  EXPECT_EQ(LargestScale(picture, aspect, {1904, 1032}), 1);
  EXPECT_TRUE(IsWholeScale(picture, {0, 0, 1440, 800}));
  EXPECT_FALSE(IsWholeScale(picture, {0, 0, 1440, 1080}));
}

// The window's size on a screen with `room` to spare: whole scales, and on
// a screen smaller than the picture the picture's shape shrunk to fit (not
// a window wider than the screen).
TEST(WindowLayoutTest, TheWindowFitsTheScreenEvenWhenThePictureDoesNot) {
  const Size picture{720, 400};
  const LayoutOptions sharp;
  const LayoutOptions aspect{true, Scaling::kSharp};
  struct Case {
    LayoutOptions options;
    Size room;
    Size want;
  };
  const Case cases[] = {
      {sharp, {1584, 852}, {1440, 800}},
      {sharp, {720, 400}, {720, 400}},
      {aspect, {1904, 1032}, {720, 540}},
      {aspect, {1904, 1100}, {1440, 1080}},
      // 640 x 480, less a frame's room: as wide as it goes.
      {sharp, {624, 432}, {624, 346}},
      // As high as it goes.
      {sharp, {719, 200}, {360, 200}},
      {aspect, {624, 432}, {576, 432}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room.width) + "x" + std::to_string(c.room.height) +
                 (c.options.monitor_aspect ? " aspect" : ""));
    const Size got = WindowSize(picture, c.options, c.room);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_LE(got.width, c.room.width);
    EXPECT_LE(got.height, c.room.height);
  }
}

// A state that shows something in every row: a different character and
// attribute in each cell.
PcState Busy() {
  PcState state;
  for (int i = 0; i < kScreenBytes; i += 2) {
    state.text[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    state.text[static_cast<size_t>(i) + 1] = static_cast<uint8_t>(i / 2 * 13 + 0x21);
  }
  state.cursor_shape |= kCursorOffBit;
  return state;
}

// Scaling of a picture into a buffer of 32-bit pixels.
struct Target {
  explicit Target(Size area)
      : size(area), pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height)) {}
  void Draw(Scaler& scaler, const pixels::Picture& picture, ScreenRows rows) {
    scaler.Draw(picture, rows, PixelLayout{}, reinterpret_cast<uint8_t*>(pixels.data()),
                static_cast<size_t>(size.width) * 4);
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * size.width + x]; }
  Size size;
  std::vector<uint32_t> pixels;
};

uint32_t Packed(const Rgb& c) { return PixelLayout{}.Pack(c.red, c.green, c.blue); }

TEST(WindowLayoutTest, ThePointUnderTheMouseIsACellOfTheScreen) {
  const Rect twice{0, 0, 1440, 800};              // 720 x 400 at scale 2
  const Rect centred{100, 50, 720, 400};          // black borders around it
  const Rect stretched{0, 0, 720, 540};           // the 4:3 stretch
  const struct {
    Rect picture;
    int x;
    int y;
    std::optional<Cell> want;
  } cases[] = {
      {twice, 0, 0, Cell{0, 0}},
      {twice, 17, 31, Cell{0, 0}},
      {twice, 18, 32, Cell{1, 1}},
      {twice, 1439, 799, Cell{79, 24}},
      {twice, 1440, 400, std::nullopt},
      {centred, 99, 60, std::nullopt},  // on the border
      {centred, 100, 50, Cell{0, 0}},
      {centred, 100 + 9 * 33 + 8, 50 + 16 * 9 + 15, Cell{33, 9}},
      {centred, 819, 449, Cell{79, 24}},
      {centred, 820, 449, std::nullopt},
      {stretched, 0, 21, Cell{0, 0}},
      {stretched, 0, 22, Cell{0, 1}},   // rows 21.6 pixels high
      {stretched, 719, 539, Cell{79, 24}},
      {Rect{0, 0, 0, 0}, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellAt(c.picture, kScreenColumns, kScreenRows, c.x, c.y), c.want)
        << c.x << "," << c.y << " in " << c.picture.width << "x" << c.picture.height;
  }
}

TEST(WindowLayoutTest, FingersInTheWindowsCoordinatesLandOnTheCellsUnderThem) {
  // A display that scales by 2, the picture at scale 2 with borders of 40
  // pixels (20 of the window's units) left and right.
  const Size window{760, 400};
  const Size drawable{1520, 800};
  const WindowArea picture = InWindowUnits(Rect{40, 0, 1440, 800}, window, drawable);
  EXPECT_EQ(picture, (WindowArea{20, 0, 720, 400}));
  EXPECT_EQ(InWindowUnits(Rect{100, 50, 720, 400}, Size{0, 0}, Size{0, 0}),
            (WindowArea{100, 50, 720, 400}))
      << "no sizes known: a unit is a pixel";
  const TouchCells cells{picture.width / kScreenColumns, picture.height / kScreenRows};
  const struct {
    double x;  // in the window's units
    double y;
    std::optional<Cell> want;
  } cases[] = {
      {20, 0, Cell{0, 0}},
      {20 + 9 * 33 + 8, 16 * 9 + 15, Cell{33, 9}},
      {739.5, 399.5, Cell{79, 24}},
      {19.5, 200, std::nullopt},  // on the border
      {740, 200, std::nullopt},
  };
  for (const auto& c : cases) {
    TouchGestures touch;
    const TouchPoint at{1, c.x - picture.x, c.y - picture.y};
    touch.Down(at);
    const auto tap = touch.Up(at, cells);
    const std::optional<Cell> got =
        tap ? std::optional(Cell{tap->column, tap->row}) : std::nullopt;
    EXPECT_EQ(got, c.want) << c.x << "," << c.y;
  }
}

TEST(ScalerTest, SharpScalingAtAWholeScaleMakesExactBlocks) {
  const pixels::Picture picture =
      pixels::RenderScreen(Busy(), 0, {pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32});
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    const Size size{720 * scale, 400 * scale};
    Scaler scaler({720, 400}, size, Scaling::kSharp);
    Target target(size);
    target.Draw(scaler, picture, {0, size.height});
    int wrong = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        wrong += target.At(x, y) != Packed(picture.PixelAt(x / scale, y / scale));
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Each screen format packs the same colours at a whole scale: the one X and
// Wayland give (ARGB), the picture's own order (ABGR), and any other.
TEST(ScalerTest, EveryPixelLayoutPacksTheSameColours) {
  const pixels::Picture picture =
      pixels::RenderScreen(Busy(), 0, {pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32});
  const PixelLayout layouts[] = {{16, 8, 0, 0xFF000000}, {0, 8, 16, 0xFF000000},
                                 {8, 16, 24, 0x000000FF}, {16, 8, 0, 0}};
  for (const PixelLayout& layout : layouts) {
    SCOPED_TRACE(std::to_string(layout.red_shift) + "," + std::to_string(layout.green_shift) +
                 "," + std::to_string(layout.blue_shift));
    for (const int scale : {2, 5}) {
      const Size size{720 * scale, 400 * scale};
      Scaler scaler({720, 400}, size, Scaling::kSharp);
      std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
      scaler.Draw(picture, {0, size.height}, layout, reinterpret_cast<uint8_t*>(pixels.data()),
                  static_cast<size_t>(size.width) * 4);
      int wrong = 0;
      for (int y = 0; y < size.height; y += 7) {
        for (int x = 0; x < size.width; ++x) {
          const Rgb c = picture.PixelAt(x / scale, y / scale);
          wrong += pixels[static_cast<size_t>(y) * size.width + x] !=
                   layout.Pack(c.red, c.green, c.blue);
        }
      }
      EXPECT_EQ(wrong, 0) << "at scale " << scale;
    }
  }
}

// A band of changed rows, redrawn alone, leaves the same pixels as drawing
// the whole changed picture: in sharp and smooth scaling, at whole scales
// and at the monitor's stretch.
TEST(ScalerTest, ABandRedrawnAloneEqualsAWholeRedraw) {
  const pixels::ScreenOptions rgba{pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32};
  PcState before = Busy();
  PcState after = before;
  // Text rows 7 and 8 change.
  for (int offset = 6 * kRowBytes; offset < 8 * kRowBytes; ++offset) {
    after.text[static_cast<size_t>(offset)] ^= 0x55;
  }
  const pixels::Picture old_picture = pixels::RenderScreen(before, 0, rgba);
  const pixels::Picture new_picture = pixels::RenderScreen(after, 0, rgba);
  struct Case {
    Size size;
    Scaling scaling;
  };
  for (const Case c : {Case{{1440, 800}, Scaling::kSharp}, Case{{720, 540}, Scaling::kSharp},
                       Case{{1440, 1080}, Scaling::kSharp}, Case{{1000, 555}, Scaling::kSmooth},
                       Case{{1920, 1080}, Scaling::kSmooth}}) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    Scaler scaler({720, 400}, c.size, c.scaling);
    Target band(c.size);
    band.Draw(scaler, old_picture, {0, c.size.height});
    const ScreenRows rows = scaler.RowsShowing(6 * 16, 8 * 16);
    ASSERT_FALSE(rows.empty());
    band.Draw(scaler, new_picture, rows);
    Target whole(c.size);
    whole.Draw(scaler, new_picture, {0, c.size.height});
    EXPECT_TRUE(band.pixels == whole.pixels);
    // And the band is no more than the rows that show the change.
    EXPECT_LT(rows.end - rows.first, c.size.height / 4);
  }
}

// The index picture the window keeps (colour numbers, so that a fade draws
// no glyph) comes out pixel for pixel as the RGBA picture of the same
// screen: with both cell widths, in every layout, every pixel format, and in
// the colours of a fade's step, a blinking phase and a cursor; and a band of
// rows drawn alone is those rows of it and touches no other.
TEST(ScalerTest, AnIndexPictureInItsColoursDrawsTheSamePixelsAsTheRgbaPicture) {
  PcState state = Busy();
  state.cursor_column = 12;
  state.cursor_row = 7;
  state.cursor_shape = static_cast<uint16_t>(state.cursor_shape & ~kCursorOffBit);
  for (auto& level : state.dac) level = static_cast<uint8_t>(level * 5 / 8);
  const pixels::TextColours colours = pixels::TextColoursOf(state.dac);
  const PixelLayout layouts[] = {{16, 8, 0, 0xFF000000}, {0, 8, 16, 0xFF000000},
                                 {8, 16, 24, 0x000000FF}};
  struct Case {
    Size size;
    Scaling scaling;
  };
  for (const pixels::FontWidth font_width : {pixels::FontWidth::kNine, pixels::FontWidth::kEight}) {
    const int width = pixels::RowWidth(font_width);
    for (const uint32_t frame : {0u, 16u}) {
      const pixels::Picture rgba =
          pixels::RenderScreen(state, frame, {font_width, pixels::PixelFormat::kRgba32});
      pixels::ScreenRenderer indexed(
          pixels::ScreenOptions{font_width, pixels::PixelFormat::kIndex8});
      indexed.Update(state, frame);
      for (const Case c :
           {Case{{width, 400}, Scaling::kSharp}, Case{{2 * width, 800}, Scaling::kSharp},
            Case{{3 * width, 1200}, Scaling::kSharp}, Case{{4 * width, 1600}, Scaling::kSharp},
            Case{{width, 540}, Scaling::kSharp}, Case{{1000, 600}, Scaling::kSharp},
            Case{{640, 355}, Scaling::kSharp}, Case{{1000, 555}, Scaling::kSmooth}}) {
        for (const PixelLayout& layout : layouts) {
          SCOPED_TRACE(std::to_string(width) + " wide in " + std::to_string(c.size.width) + "x" +
                       std::to_string(c.size.height) + " red at " +
                       std::to_string(layout.red_shift) + ", frame " + std::to_string(frame));
          Scaler scaler({width, 400}, c.size, c.scaling);
          const size_t stride = static_cast<size_t>(c.size.width) * 4;
          std::vector<uint32_t> want(static_cast<size_t>(c.size.width) * c.size.height);
          std::vector<uint32_t> got(want.size(), 0x12345678);
          scaler.Draw(rgba, {0, c.size.height}, layout, reinterpret_cast<uint8_t*>(want.data()),
                      stride);
          scaler.Draw(indexed.picture(), colours, {0, c.size.height}, layout,
                      reinterpret_cast<uint8_t*>(got.data()), stride);
          EXPECT_TRUE(got == want);
          // A band of text rows 7 and 8 alone: those screen rows, and no other.
          const ScreenRows rows = scaler.RowsShowing(7 * 16, 9 * 16);
          std::vector<uint32_t> band(want.size(), 0x12345678);
          scaler.Draw(indexed.picture(), colours, rows, layout,
                      reinterpret_cast<uint8_t*>(band.data()), stride);
          int wrong = 0;
          for (int y = 0; y < c.size.height; ++y) {
            const bool inside = y >= rows.first && y < rows.end;
            for (int x = 0; x < c.size.width; ++x) {
              const size_t at = static_cast<size_t>(y) * c.size.width + x;
              wrong += band[at] != (inside ? want[at] : 0x12345678u);
            }
          }
          EXPECT_EQ(wrong, 0);
        }
      }
    }
  }
}

TEST(ScalerTest, SmoothScalingBlendsNeighboursAndKeepsFlatColours) {
  pixels::Picture picture;
  picture.Resize(2, 1, pixels::PixelFormat::kRgba32);
  const uint8_t pixels[] = {0, 0, 0, 255, 200, 100, 50, 255};
  std::copy(std::begin(pixels), std::end(pixels), picture.pixels.begin());
  Scaler scaler({2, 1}, {4, 1}, Scaling::kSmooth);
  Target target({4, 1});
  target.Draw(scaler, picture, {0, 1});
  // Centres at 0.25, 0.75, 1.25, 1.75 picture pixels: the outer two are
  // the picture's own, the inner two a quarter and three quarters across.
  EXPECT_EQ(target.At(0, 0), Packed({0, 0, 0}));
  EXPECT_EQ(target.At(1, 0), Packed({50, 25, 13}));
  EXPECT_EQ(target.At(2, 0), Packed({150, 75, 38}));
  EXPECT_EQ(target.At(3, 0), Packed({200, 100, 50}));
}

SDL_KeyboardEvent Press(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE,
                        uint8_t repeat = 0) {
  SDL_KeyboardEvent event{};
  event.type = SDL_KEYDOWN;
  event.repeat = repeat;
  event.keysym.scancode = scancode;
  event.keysym.sym = sym;
  event.keysym.mod = mod;
  return event;
}

std::vector<uint8_t> Bytes(const PcKeyBytes& bytes) {
  return std::vector<uint8_t>(bytes.bytes.begin(), bytes.bytes.begin() + bytes.count);
}

TEST(SdlKeysTest, KeysFromThePressTypingFromTheText) {
  SdlKeyTranslator keys;
  struct Case {
    const char* what;
    SDL_KeyboardEvent press;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"Down", Press(SDL_SCANCODE_DOWN, SDLK_DOWN), {0, 0x50}},
      {"Ctrl-PgDn", Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL), {0, 0x76}},
      {"Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN), {13}},
      {"keypad Enter", Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {13}},
      {"Esc", Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27}},
      {"F12", Press(SDL_SCANCODE_F12, SDLK_F12), {0, 0x86}},
      {"keypad 8 without Num Lock", Press(SDL_SCANCODE_KP_8, SDLK_KP_8), {0, 0x48}},
      {"keypad 8 with Num Lock", Press(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), {}},
      {"Ctrl-T", Press(SDL_SCANCODE_T, SDLK_t, KMOD_RCTRL), {20}},
      {"left Alt-X", Press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), {0, 0x2D}},
      {"right Alt (AltGr) types", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), {}},
      {"a plain letter types", Press(SDL_SCANCODE_B, SDLK_b), {}},
      {"a repeated Up", Press(SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 1), {0, 0x48}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(keys.KeyDown(c.press).bytes), c.want) << c.what;
  }
  const KeyPress ctrl_c = keys.KeyDown(Press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL));
  EXPECT_TRUE(ctrl_c.bytes.ctrl_break);
  const KeyPress ctrl_break = keys.KeyDown(Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL));
  EXPECT_TRUE(ctrl_break.bytes.ctrl_break);
  const KeyPress alt_enter = keys.KeyDown(Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(alt_enter.toggle_full_screen);
  EXPECT_EQ(alt_enter.bytes.count, 0);
  // Modifiers alone and repeats do not end the wait after the last picture.
  EXPECT_FALSE(keys.KeyDown(Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)).counts_as_press);
  EXPECT_FALSE(keys.KeyDown(Press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 1)).counts_as_press);
  EXPECT_TRUE(keys.KeyDown(Press(SDL_SCANCODE_A, SDLK_a)).counts_as_press);
}

TEST(SdlKeysTest, TextAfterATakenPressIsDropped) {
  SdlKeyTranslator keys;
  // A plain B: the press gives nothing, its text the letter.
  keys.KeyDown(Press(SDL_SCANCODE_B, SDLK_b));
  EXPECT_EQ(keys.Text("b"), std::vector<uint8_t>{'b'});
  // Shift-T on the keyboard in use: the text says which letter.
  keys.KeyDown(Press(SDL_SCANCODE_T, SDLK_t, KMOD_LSHIFT));
  EXPECT_EQ(keys.Text("T"), std::vector<uint8_t>{'T'});
  // Alt-A was taken from the press; the "a" that follows is not typed.
  EXPECT_EQ(Bytes(keys.KeyDown(Press(SDL_SCANCODE_A, SDLK_a, KMOD_LALT)).bytes),
            (std::vector<uint8_t>{0, 0x1E}));
  EXPECT_EQ(keys.Text("a"), std::vector<uint8_t>{});
  // A dead key, then e: the composed letter, as its code page byte.
  keys.KeyDown(Press(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE));
  keys.KeyDown(Press(SDL_SCANCODE_E, SDLK_e));
  EXPECT_EQ(keys.Text("\xC3\xA9"), std::vector<uint8_t>{0x82});
  // What the code page has no glyph for, and broken UTF-8, type nothing.
  keys.KeyDown(Press(SDL_SCANCODE_E, SDLK_e));
  EXPECT_EQ(keys.Text("\xE2\x82\xAC\xC3"), std::vector<uint8_t>{});
  // Overlong forms of A are no A; the letters around them still count.
  keys.KeyDown(Press(SDL_SCANCODE_B, SDLK_b));
  EXPECT_EQ(keys.Text("\xC1\x81"
                      "b\xE0\x81\x81"
                      "c\xED\xA0\x80"),
            (std::vector<uint8_t>{'b', 'c'}));
}

TEST(TeletypeTest, TextLandsAtTheCursorAndScrollsAtTheBottom) {
  PcState state;
  state.text[static_cast<size_t>(PcState::Offset(5, 3)) + 1] = 0x1E;
  state.cursor_column = 5;
  state.cursor_row = 3;
  WriteTeletype(state, "Hi\r\n!");
  EXPECT_EQ(state.CharAt(5, 3), 'H');
  EXPECT_EQ(state.AttrAt(5, 3), 0x1E);  // the cell's own attribute stays
  EXPECT_EQ(state.CharAt(6, 3), 'i');
  EXPECT_EQ(state.CharAt(1, 4), '!');
  EXPECT_EQ(state.cursor_column, 2);
  EXPECT_EQ(state.cursor_row, 4);

  PcState bottom;
  bottom.text[0] = 'T';
  bottom.text[static_cast<size_t>(PcState::Offset(80, 25)) + 1] = 0x4F;
  bottom.cursor_column = 80;
  bottom.cursor_row = 25;
  // The last column wraps, scrolling: the top row goes, the new one is
  // blank in the attribute under the cursor.
  WriteTeletype(bottom, "XY");
  EXPECT_NE(bottom.CharAt(1, 1), 'T');
  EXPECT_EQ(bottom.CharAt(80, 24), 'X');
  EXPECT_EQ(bottom.CharAt(1, 25), 'Y');
  EXPECT_EQ(bottom.AttrAt(2, 25), 0x4F);
  // A cursor left off the screen starts from the nearest cell.
  PcState off;
  off.cursor_column = 200;
  off.cursor_row = 0;
  WriteTeletype(off, "Z");
  EXPECT_EQ(off.CharAt(80, 1), 'Z');
}

// After the run: the report's plain words below what the program left at
// the cursor, and a title that says how the run ended.
TEST(HeldEndTest, TheReportsWordsFollowInTheHeldPicture) {
  PcState last;
  last.cursor_column = 22;  // after a report on row 1
  last.cursor_row = 1;
  const PcState held = HeldPicture(last, "", "Looked for X.");
  EXPECT_EQ(held.CharAt(1, 2), 'L');
  EXPECT_EQ(held.CharAt(13, 2), '.');
  EXPECT_EQ(held.CharAt(22, 1), last.CharAt(22, 1));
  // The program's own last words come first, the report's on the next line.
  PcState at_start;
  at_start.cursor_column = 1;
  at_start.cursor_row = 5;
  const PcState both = HeldPicture(at_start, "Runtime error 2\r\n", "Words.");
  EXPECT_EQ(both.CharAt(1, 5), 'R');
  EXPECT_EQ(both.CharAt(1, 6), 'W');
  // Nothing to say: the picture as it was.
  EXPECT_EQ(HeldPicture(last, "", ""), last);

  struct Case {
    int status;
    const char* says;
  };
  for (const Case c : {Case{0, "show - ended ("}, Case{2, "show - ended with status 2 ("},
                       Case{255, "show - stopped by Ctrl-Break, status 255 ("},
                       Case{143, "show - ended by signal 15, status 143 ("}}) {
    const std::string title = EndedTitle("show", c.status);
    EXPECT_TRUE(title.starts_with(c.says)) << title;
    EXPECT_NE(title.find("a key closes the window"), std::string::npos) << title;
  }
}

TEST(WindowOptionsTest, WordsSayWhatTheWindowDoes) {
  std::string error;
  const auto options = WindowOptionsFromWords(" aspect,smooth  fullscreen,software", &error);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->layout.monitor_aspect);
  EXPECT_EQ(options->layout.scaling, Scaling::kSmooth);
  EXPECT_TRUE(options->full_screen);
  EXPECT_EQ(options->painter, PainterKind::kSurface);
  const auto none = WindowOptionsFromWords("", &error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->layout.monitor_aspect);
  EXPECT_EQ(none->painter, PainterKind::kAuto);
  EXPECT_FALSE(WindowOptionsFromWords("aspect,big", &error));
  EXPECT_EQ(error, "big");
}

// The desktop entry installed with the tool: valid by the desktop's own
// checker, naming the icon beside it and the class of the player's windows.
TEST(DesktopEntryTest, IsValidAndNamesTheIconAndTheWindowsClass) {
  const std::filesystem::path dir = std::filesystem::path(CELLSHOW_SOURCE_DIR) / "frontends/window";
  const std::filesystem::path entry = dir / "cellshow-player.desktop";
  const auto validate = testing::FindOnPath("desktop-file-validate");
  ASSERT_TRUE(validate) << "desktop-file-validate (desktop-file-utils) is not installed";
  const testing::ProgramRun run = testing::RunProgram(*validate, {entry.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "");
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nIcon=cellshow\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "cellshow.svg"));
  EXPECT_NE(text.find("\nStartupWMClass=cellshow-player\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=cellshow play --window %f\n"), std::string::npos);
}

}  // namespace
}  // namespace cellshow::window

namespace cellshow {
namespace {

TEST(FrontendChoiceTest, TerminalFirstThenADisplayThenWhatIsAsked) {
  struct Case {
    FrontendSurroundings surroundings;
    bool window_asked;
    FrontendKind want;
    bool error;
  };
  const Case cases[] = {
      {{true, "", "", ""}, false, FrontendKind::kTerminal, false},
      {{true, ":0", "", ""}, false, FrontendKind::kTerminal, false},
      {{false, ":0", "", ""}, false, FrontendKind::kWindow, false},
      {{false, "", "wayland-0", ""}, false, FrontendKind::kWindow, false},
      // Neither: one line that names both.
      {{false, "", "", ""}, false, FrontendKind::kTerminal, true},
      {{true, ":0", "", "window"}, false, FrontendKind::kWindow, false},
      {{false, ":0", "", "terminal"}, false, FrontendKind::kTerminal, false},
      {{true, "", "", ""}, true, FrontendKind::kWindow, false},
      {{true, ":0", "", "terminal"}, true, FrontendKind::kWindow, false},
      {{true, ":0", "", "vga"}, false, FrontendKind::kTerminal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("terminal " + std::to_string(c.surroundings.terminal) + " DISPLAY '" +
                 c.surroundings.display + "' WAYLAND_DISPLAY '" + c.surroundings.wayland_display +
                 "' CELLSHOW_FRONTEND '" + c.surroundings.asked + "' --window " +
                 std::to_string(c.window_asked));
    const FrontendChoice choice = ChooseFrontend(c.surroundings, c.window_asked);
    EXPECT_EQ(choice.error.empty(), !c.error) << choice.error;
    if (!c.error) {
      EXPECT_EQ(choice.kind, c.want);
    }
  }
  // Neither a terminal nor a display: the one line names what each lacks.
  const std::string neither = ChooseFrontend({false, "", "", ""}, false).error;
  EXPECT_NE(neither.find("not a terminal"), std::string::npos) << neither;
  EXPECT_NE(neither.find("DISPLAY"), std::string::npos) << neither;
}

}  // namespace
}  // namespace cellshow
