// The picture of the text screen as pixel facts: the 9th column, 8-pixel
// cells, blink phases, bright backgrounds, the cursor's lines, phase and
// colour, colours through the DAC; and the incremental renderer against the
// whole-screen picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pixels/blink.h"
#include "pixels/cursor_shape.h"
#include "pixels/screen_picture.h"
#include "pixels/vga_font.h"

namespace cellshow::pixels {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 0xAA};
constexpr Rgb kBrown{0xAA, 0x55, 0};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kDarkGrey{0x55, 0x55, 0x55};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

PcState StateWithCell(int column, int row, uint8_t character, uint8_t attribute) {
  PcState state;
  state.cursor_shape = 0x2607;  // no cursor unless a test wants one
  const int offset = PcState::Offset(column, row);
  state.text[static_cast<size_t>(offset)] = character;
  state.text[static_cast<size_t>(offset) + 1] = attribute;
  return state;
}

// Pixel (x, y) of cell (column, row), all 1-based cells and 0-based pixels.
Rgb CellPixel(const Picture& picture, int column, int row, int x, int y, int cell_width = 9) {
  return picture.PixelAt((column - 1) * cell_width + x, (row - 1) * kCellHeight + y);
}

TEST(ScreenPicture, SizeAndFormats) {
  const PcState state;
  const Picture nine = RenderScreen(state, 0);
  EXPECT_EQ(nine.width, 720);
  EXPECT_EQ(nine.height, 400);
  EXPECT_EQ(nine.pixels.size(), 720u * 400 * 3);
  const Picture eight = RenderScreen(state, 0, {FontWidth::kEight, PixelFormat::kRgba32});
  EXPECT_EQ(eight.width, 640);
  EXPECT_EQ(eight.pixels.size(), 640u * 400 * 4);
  for (size_t i = 3; i < eight.pixels.size(); i += 4) ASSERT_EQ(eight.pixels[i], 0xFF);
}

// Every glyph row of every character: the 9th column repeats the 8th for
// C0h-DFh and is background for all others; 8-pixel cells are the glyph.
TEST(ScreenPicture, NinthColumnOfEveryCharacter) {
  PcState state;
  state.cursor_shape = 0x2607;
  for (int code = 0; code < 256; ++code) {  // yellow on blue, rows 1-4
    state.text[static_cast<size_t>(code) * 2] = static_cast<uint8_t>(code);
    state.text[static_cast<size_t>(code) * 2 + 1] = 0x1E;
  }
  const Picture nine = RenderScreen(state, 0);
  const Picture eight = RenderScreen(state, 0, {FontWidth::kEight});
  for (int code = 0; code < 256; ++code) {
    const auto character = static_cast<uint8_t>(code);
    const int column = code % kScreenColumns + 1;
    const int row = code / kScreenColumns + 1;
    for (int line = 0; line < kCellHeight; ++line) {
      const uint8_t bits = Glyph(character)[static_cast<size_t>(line)];
      for (int x = 0; x < 8; ++x) {
        const Rgb want = (bits & (0x80 >> x)) != 0 ? kYellow : kBlue;
        ASSERT_EQ(CellPixel(nine, column, row, x, line), want) << code << " line " << line;
        ASSERT_EQ(CellPixel(eight, column, row, x, line, 8), want) << code << " line " << line;
      }
      const bool repeats = code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
      ASSERT_EQ(CellPixel(nine, column, row, 8, line), repeats ? kYellow : kBlue)
          << code << " line " << line;
    }
  }
  // A few glyphs as facts of their own, not through the font table.
  const Picture block = RenderScreen(StateWithCell(1, 1, 0xDB, 0x07), 0);
  const Picture hline = RenderScreen(StateWithCell(1, 1, 0xC4, 0x07), 0);
  const Picture shade = RenderScreen(StateWithCell(1, 1, 0xB2, 0x07), 0);
  for (int line = 0; line < kCellHeight; ++line) {
    EXPECT_EQ(CellPixel(block, 1, 1, 8, line), kLightGrey);
    EXPECT_EQ(CellPixel(shade, 1, 1, 8, line), kBlack);
  }
  EXPECT_EQ(CellPixel(hline, 1, 1, 8, 7), kLightGrey);
  EXPECT_EQ(CellPixel(hline, 1, 1, 8, 2), kBlack);
  EXPECT_EQ(CellPixel(RenderScreen(StateWithCell(1, 1, 0xDB, 0x07), 0), 2, 1, 0, 0), kBlack);
}

TEST(ScreenPicture, BlinkPhasesAndBrightBackground) {
  struct Case {
    bool bright;
    uint32_t frame;
    Rgb foreground;  // of a full block, yellow on brown with bit 7: attribute EEh
    Rgb background;  // of a space in the same attribute
  };
  const Case cases[] = {
      {false, 0, kYellow, kBrown},      {false, 15, kYellow, kBrown},
      {false, 16, kBrown, kBrown},      {false, 31, kBrown, kBrown},
      {false, 32, kYellow, kBrown},     {false, 48, kBrown, kBrown},
      {true, 0, kYellow, kYellow},      {true, 16, kYellow, kYellow},
  };
  for (const Case& c : cases) {
    PcState state = StateWithCell(5, 5, 0xDB, 0xEE);
    state.text[static_cast<size_t>(PcState::Offset(6, 5))] = 0x20;
    state.text[static_cast<size_t>(PcState::Offset(6, 5)) + 1] = 0xEE;
    state.bright_background = c.bright;
    const Picture picture = RenderScreen(state, c.frame);
    EXPECT_EQ(CellPixel(picture, 5, 5, 3, 7), c.foreground) << c.bright << " " << c.frame;
    EXPECT_EQ(CellPixel(picture, 6, 5, 3, 7), c.background) << c.bright << " " << c.frame;
  }
  // Without bit 7 nothing blinks.
  const Picture steady = RenderScreen(StateWithCell(5, 5, 0xDB, 0x6E), 16);
  EXPECT_EQ(CellPixel(steady, 5, 5, 3, 7), kYellow);
}

TEST(ScreenPicture, CursorShapes) {
  struct Case {
    uint16_t shape;
    std::optional<CursorLines> lines;
  };
  const Case cases[] = {
      {0x0607, CursorLines{13, 14}},  // the default underline
      {0x0506, CursorLines{13, 14}},  // the player's shown cursor
      {0x0707, CursorLines{14, 14}},
      {0x0507, CursorLines{12, 14}},
      {0x0407, CursorLines{8, 15}},
      {0x0007, CursorLines{0, 15}},
      {0x0001, CursorLines{0, 1}},
      {0x0D0E, CursorLines{13, 14}},
      {0x001F, CursorLines{0, 15}},
      {0x2607, std::nullopt},  // the player's hidden cursor
      {0x2000, std::nullopt},
      {0x0706, std::nullopt},
      {0x1011, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CursorLinesOfShape(c.shape), c.lines) << std::hex << c.shape;
    // On the screen: every column of the cell, in the cell's foreground.
    PcState state = StateWithCell(10, 4, 0x20, 0x1E);
    state.cursor_shape = c.shape;
    state.cursor_column = 10;
    state.cursor_row = 4;
    const Picture picture = RenderScreen(state, 0);
    for (int line = 0; line < kCellHeight; ++line) {
      const bool lit = c.lines && line >= c.lines->first_line && line <= c.lines->last_line;
      for (int x = 0; x < 9; ++x) {
        ASSERT_EQ(CellPixel(picture, 10, 4, x, line), lit ? kYellow : kBlue)
            << std::hex << c.shape << std::dec << " line " << line << " x " << x;
      }
    }
  }
}

TEST(ScreenPicture, CursorBlinksAndStaysOnTheScreen) {
  PcState state = StateWithCell(80, 25, 0x20, 0x0F);
  state.cursor_shape = 0x0607;
  state.cursor_column = 80;
  state.cursor_row = 25;
  const std::pair<uint32_t, bool> phases[] = {{0, true},  {7, true},  {8, false},
                                              {15, false}, {16, true}, {24, false}};
  for (const auto& [frame, shown] : phases) {
    const Picture picture = RenderScreen(state, frame);
    EXPECT_EQ(CellPixel(picture, 80, 25, 4, 14), shown ? kWhite : kBlack) << frame;
  }
  // In a blinking cell's hidden phase the cursor still shows.
  state.text[static_cast<size_t>(PcState::Offset(80, 25)) + 1] = 0x8F;
  EXPECT_EQ(CellPixel(RenderScreen(state, 16), 80, 25, 4, 14), kWhite);
  // A position off the screen draws no cursor anywhere.
  for (const auto& [column, row] : std::initializer_list<std::pair<int, int>>{
           {0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    state.cursor_column = column;
    state.cursor_row = row;
    const Picture picture = RenderScreen(state, 0);
    EXPECT_EQ(picture, RenderScreen(StateWithCell(80, 25, 0x20, 0x8F), 0)) << column << "," << row;
  }
}

TEST(ScreenPicture, ColoursComeFromTheDac) {
  PcState state = StateWithCell(1, 1, 0xDB, 0x68);  // dark grey on brown
  // Brown is entry 20, dark grey entry 56; entries 6 and 8 do not count.
  state.dac[6 * 3] = 63;
  state.dac[8 * 3] = 63;
  const Picture standard = RenderScreen(state, 0);
  EXPECT_EQ(CellPixel(standard, 1, 1, 0, 0), kDarkGrey);
  EXPECT_EQ(CellPixel(standard, 2, 1, 0, 0), kBlack);
  state.dac[20 * 3 + 2] = 63;
  state.dac[56 * 3] = 32;
  const Picture changed = RenderScreen(state, 0);
  EXPECT_EQ(CellPixel(changed, 1, 1, 0, 0), (Rgb{0x82, 0x55, 0x55}));
  state.text[1] = 0x86;
  EXPECT_EQ(CellPixel(RenderScreen(state, 0), 1, 1, 0, 0), (Rgb{0xAA, 0x55, 0xFF}));
  // A fade's last step: everything black.
  state.dac.fill(0);
  const Picture faded = RenderScreen(state, 0);
  for (size_t i = 0; i < faded.pixels.size(); ++i) ASSERT_EQ(faded.pixels[i], 0);
}

// Every pixel that differs lies in exactly one block, and no block reaches
// past the screen or is empty.
void ExpectBlocksCoverChanges(const std::vector<CellBlock>& blocks, const Picture& before,
                              const Picture& after, const ScreenOptions& options, int step) {
  std::vector<int> cover(static_cast<size_t>(kScreenColumns * kScreenRows), 0);
  for (const CellBlock& block : blocks) {
    ASSERT_TRUE(block.first_column >= 0 && block.first_column < block.end_column &&
                block.end_column <= kScreenColumns && block.first_row >= 0 &&
                block.first_row < block.end_row && block.end_row <= kScreenRows)
        << "step " << step;
    for (int row = block.first_row; row < block.end_row; ++row) {
      for (int column = block.first_column; column < block.end_column; ++column) {
        ++cover[static_cast<size_t>(row * kScreenColumns + column)];
      }
    }
  }
  const int cell_width = CellWidth(options.font_width);
  const int pixel_bytes = BytesPerPixel(options.format);
  for (int y = 0; y < kScreenHeightPixels; ++y) {
    for (int x = 0; x < after.width; ++x) {
      const size_t at = static_cast<size_t>(x * pixel_bytes);
      const bool differs = !std::equal(after.Row(y) + at, after.Row(y) + at + pixel_bytes,
                                       before.Row(y) + at);
      const int count = cover[static_cast<size_t>(y / kCellHeight * kScreenColumns + x / cell_width)];
      ASSERT_LE(count, 1) << "step " << step << " cell of pixel (" << x << ", " << y << ")";
      ASSERT_TRUE(!differs || count == 1) << "step " << step << " pixel (" << x << ", " << y << ")";
    }
  }
}

// Random changes, one after another: after each the kept picture must equal
// the picture drawn from nothing, and the rows it reports must cover every
// pixel row that changed. Bands of rows move by one as a page scrolls, with
// the cursor and blinking cells among them.
TEST(ScreenRenderer, UpdatesEqualWholePictures) {
  for (const ScreenOptions options :
       {ScreenOptions{}, ScreenOptions{FontWidth::kEight, PixelFormat::kRgba32},
        ScreenOptions{FontWidth::kNine, PixelFormat::kIndex8}}) {
    std::mt19937 random(12);
    ScreenRenderer renderer(options);
    PcState state;
    uint32_t frame = 0;
    Picture before;
    for (int step = 0; step < 150; ++step) {
      switch (random() % 9) {
        case 0:
        case 1:
        case 2:
          state.text[random() % kScreenBytes] = static_cast<uint8_t>(random());
          break;
        case 3:
          state.cursor_column = static_cast<int>(random() % 82);
          state.cursor_row = static_cast<int>(random() % 27);
          state.cursor_shape = random() % 2 != 0 ? 0x0607 : 0x2607;
          break;
        case 4:
          frame += static_cast<uint32_t>(random() % 20);
          break;
        case 5:
          if (random() % 4 == 0) state.bright_background = !state.bright_background;
          break;
        case 6:
          if (random() % 4 == 0) state.dac[random() % kDacBytes] = random() % 64;
          break;
        case 7: {
          // Rows first to last - 1 move up or down by one; a new row comes in.
          const int first = static_cast<int>(random() % 20);
          const int last = first + 2 + static_cast<int>(random() % 5);
          const bool up = random() % 2 == 0;
          auto row = [&](int r) { return state.text.begin() + r * kRowBytes; };
          if (up) {
            std::copy(row(first + 1), row(last), row(first));
          } else {
            std::copy_backward(row(first), row(last - 1), row(last));
          }
          const int fresh = up ? last - 1 : first;
          for (int i = 0; i < kRowBytes; ++i) row(fresh)[i] = static_cast<uint8_t>(random());
          break;
        }
        default:
          break;
      }
      const ChangedRows changed = renderer.Update(state, frame);
      const Picture whole = RenderScreen(state, frame, options);
      ASSERT_EQ(renderer.picture(), whole) << "step " << step;
      if (step > 0) {
        for (int y = 0; y < kScreenHeightPixels; ++y) {
          const bool row_changed = !std::equal(whole.Row(y), whole.Row(y) + whole.Stride(),
                                               before.Row(y));
          const int text_row = y / kCellHeight;
          ASSERT_TRUE(!row_changed || (text_row >= changed.first && text_row < changed.end))
              << "step " << step << " pixel row " << y;
        }
        ExpectBlocksCoverChanges(renderer.changed_blocks(), before, whole, options, step);
      }
      before = whole;
    }
  }
}

// Rows that move by one, in every way they can meet: a page scrolling up or
// down, rows going both ways from one, two rows that swap (alone, side by
// side, next to a scroll), each copied in place and equal to the picture
// drawn from nothing, with both cell widths.
TEST(ScreenRenderer, RowsMovedByOneInEveryMixEqualWholePictures) {
  // Where each row's cells come from (the row itself when it stays).
  auto identity = [] {
    std::array<int, kScreenRows> from{};
    for (int row = 0; row < kScreenRows; ++row) from[static_cast<size_t>(row)] = row;
    return from;
  };
  auto moved = [&identity](std::vector<std::pair<int, int>> moves) {
    std::array<int, kScreenRows> from = identity();
    for (const auto& [row, source] : moves) from[static_cast<size_t>(row)] = source;
    return from;
  };
  std::vector<std::pair<int, int>> scroll_up;
  std::vector<std::pair<int, int>> scroll_down;
  for (int row = 0; row + 1 < kScreenRows; ++row) scroll_up.emplace_back(row, row + 1);
  for (int row = 1; row < kScreenRows; ++row) scroll_down.emplace_back(row, row - 1);
  const struct {
    const char* name;
    std::array<int, kScreenRows> from;
  } cases[] = {
      {"the page up", moved(scroll_up)},
      {"the page down", moved(scroll_down)},
      {"one row to both neighbours", moved({{3, 4}, {5, 4}})},
      {"two rows swap", moved({{7, 8}, {8, 7}})},
      {"the top and bottom rows swap", moved({{0, 1}, {1, 0}, {23, 24}, {24, 23}})},
      {"swaps side by side", moved({{3, 4}, {4, 3}, {5, 6}, {6, 5}})},
      {"a swap between scrolls", moved({{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 5}, {7, 6}, {8, 7}})},
      {"up, down and a swap", moved({{10, 11}, {11, 12}, {14, 13}, {15, 14}, {18, 19}, {19, 18}})},
  };
  for (const FontWidth width : {FontWidth::kNine, FontWidth::kEight}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (width == FontWidth::kNine ? ", 9" : ", 8"));
      const ScreenOptions options{width, PixelFormat::kIndex8};
      PcState state;
      state.cursor_shape |= kCursorOffBit;
      for (int i = 0; i < kScreenBytes; i += 2) {
        state.text[static_cast<size_t>(i)] = static_cast<uint8_t>('A' + i / kRowBytes);
        state.text[static_cast<size_t>(i) + 1] = static_cast<uint8_t>(i / 2 % 97 + 1);
      }
      ScreenRenderer renderer(options);
      renderer.Update(state, 0);
      PcState after = state;
      for (int row = 0; row < kScreenRows; ++row) {
        std::copy_n(state.text.begin() + c.from[static_cast<size_t>(row)] * kRowBytes, kRowBytes,
                    after.text.begin() + row * kRowBytes);
      }
      const ChangedRows changed = renderer.Update(after, 0);
      EXPECT_EQ(renderer.picture(), RenderScreen(after, 0, options));
      int first_moved = 0;
      while (c.from[static_cast<size_t>(first_moved)] == first_moved) ++first_moved;
      EXPECT_EQ(changed.first, first_moved);
    }
  }
}

// The colours a row of cells can show, whatever bit 7 means and in either
// blink phase: what the window paints again when they change.
TEST(ColoursOfCells, EveryColourARowCanShow) {
  const struct {
    std::vector<uint8_t> cells;
    uint16_t want;
  } cases[] = {
      {{'A', 0x07}, 1u << 7 | 1u << 0},
      {{'A', 0x1F, ' ', 0x1F}, 1u << 15 | 1u << 1},
      // Bit 7: blinking over background 1, or background 9.
      {{'A', 0x9E}, 1u << 14 | 1u << 1 | 1u << 9},
      {{'A', 0x07, 'B', 0x4C}, 1u << 7 | 1u << 0 | 1u << 12 | 1u << 4},
      {{}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ColoursOfCells(c.cells), c.want);
}

TEST(ScreenRenderer, RedrawsOnlyWhatChanged) {
  ScreenRenderer renderer;
  PcState state;
  state.cursor_shape = 0x2607;
  EXPECT_EQ(renderer.Update(state, 0), (ChangedRows{0, 25}));
  EXPECT_TRUE(renderer.Update(state, 1).empty());
  state.text[static_cast<size_t>(PcState::Offset(3, 7))] = 'A';
  EXPECT_EQ(renderer.Update(state, 2), (ChangedRows{6, 7}));
  // A blinking cell changes only when its phase turns.
  state.text[static_cast<size_t>(PcState::Offset(3, 12)) + 1] = 0x87;
  EXPECT_EQ(renderer.Update(state, 3), (ChangedRows{11, 12}));
  EXPECT_TRUE(renderer.Update(state, 15).empty());
  EXPECT_EQ(renderer.Update(state, 16), (ChangedRows{11, 12}));
  // The cursor: its cell when it appears, both cells when it moves.
  state.cursor_shape = 0x0607;
  EXPECT_EQ(renderer.Update(state, 17), (ChangedRows{0, 1}));
  state.cursor_row = 20;
  EXPECT_EQ(renderer.Update(state, 18), (ChangedRows{0, 20}));
  EXPECT_EQ(renderer.Update(state, 24), (ChangedRows{19, 20}));
  // A DAC change repaints everything.
  state.dac[1] = 5;
  EXPECT_EQ(renderer.Update(state, 25), (ChangedRows{0, 25}));
  EXPECT_EQ(renderer.changed_blocks(), (std::vector<CellBlock>{{0, 80, 0, 25}}));
  EXPECT_TRUE(renderer.Update(state, 26).empty());
  EXPECT_TRUE(renderer.changed_blocks().empty());
}

// The blocks a redraw reports, for cells changed in the given places
// (1-based column and row, as PcState::Offset takes them).
struct BlockCase {
  const char* what;
  std::vector<std::pair<int, int>> cells;
  std::vector<CellBlock> blocks;
};

TEST(ScreenRenderer, ReportsTheRedrawnCellsAsBlocks) {
  const std::vector<BlockCase> cases = {
      {"scattered cells, each its own", {{1, 1}, {40, 1}, {80, 25}, {3, 12}},
       {{0, 1, 0, 1}, {39, 40, 0, 1}, {2, 3, 11, 12}, {79, 80, 24, 25}}},
      {"a run in a row", {{5, 3}, {6, 3}, {7, 3}}, {{4, 7, 2, 3}}},
      {"a column of runs with the same columns, one block",
       {{10, 4}, {11, 4}, {10, 5}, {11, 5}, {10, 6}, {11, 6}}, {{9, 11, 3, 6}}},
      {"runs of other columns below, blocks of their own",
       {{10, 4}, {11, 4}, {10, 5}, {10, 6}, {11, 6}},
       {{9, 11, 3, 4}, {9, 10, 4, 5}, {9, 11, 5, 6}}},
      {"two runs in a row, each joining its own above",
       {{1, 8}, {5, 8}, {6, 8}, {1, 9}, {5, 9}, {6, 9}}, {{0, 1, 7, 9}, {4, 6, 7, 9}}},
      {"rows apart, not joined", {{2, 2}, {2, 4}}, {{1, 2, 1, 2}, {1, 2, 3, 4}}},
  };
  for (const BlockCase& test : cases) {
    ScreenRenderer renderer;
    PcState state;
    renderer.Update(state, 0);
    for (const auto& [column, row] : test.cells) {
      state.text[static_cast<size_t>(PcState::Offset(column, row))] = 'x';
    }
    renderer.Update(state, 0);
    EXPECT_EQ(renderer.changed_blocks(), test.blocks) << test.what;
  }
}

// A blink phase redraws the blinking cells and nothing else.
TEST(ScreenRenderer, ABlinkPhaseIsTheBlinkingCells) {
  ScreenRenderer renderer;
  PcState state;
  state.cursor_shape = 0x2607;  // no cursor
  for (const auto& [column, row] : {std::pair{7, 2}, std::pair{30, 2}, std::pair{31, 2}}) {
    state.text[static_cast<size_t>(PcState::Offset(column, row))] = '*';
    state.text[static_cast<size_t>(PcState::Offset(column, row)) + 1] = 0x8E;
  }
  renderer.Update(state, 0);
  EXPECT_EQ(renderer.Update(state, 16), (ChangedRows{1, 2}));
  EXPECT_EQ(renderer.changed_blocks(), (std::vector<CellBlock>{{6, 7, 1, 2}, {29, 31, 1, 2}}));
}

}  // namespace
}  // namespace cellshow::pixels
