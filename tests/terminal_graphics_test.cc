// The terminal's graphics mode: the sixel and kitty encoders byte for byte,
// which rows a change sends, the layout chosen for a cell size, the choice
// of the mode, and the hold that keeps a fade on time over a terminal that
// takes its pictures slowly. (The probe's answers about pictures are tested
// with the rest of the probe.)

#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/band_pacing.h"
#include "frontends/terminal/graphics_choice.h"
#include "frontends/terminal/graphics_screen.h"
#include "frontends/terminal/indexed_band.h"
#include "frontends/terminal/kitty_graphics.h"
#include "frontends/terminal/sixel_encoder.h"
#include "platform/retrace_clock.h"

namespace cellshow::terminal {
namespace {

const pixels::TextColours kStandard = pixels::TextColoursOf(StandardVgaPalette());

IndexedBand Band(int width, int height, std::vector<uint8_t> indices) {
  return IndexedBand{width, height, std::move(indices)};
}

TEST(SixelEncoderTest, BandsAsBytes) {
  struct Case {
    const char* name;
    IndexedBand band;
    std::string sixel;
  };
  const std::string start = "\x1bP0;1;0q\"1;1;";
  const Case cases[] = {
      // Four equal columns are a repeat; three are written out.
      {"run of four", Band(4, 1, {1, 1, 1, 1}), start + "4;1#1;2;0;0;67#1!4@\x1b\\"},
      {"run of three", Band(3, 1, {1, 1, 1}), start + "3;1#1;2;0;0;67#1@@@\x1b\\"},
      // One colour after the other, back to the start with '$'; a colour's
      // empty columns at the end are left out.
      {"two colours", Band(3, 1, {1, 1, 2}),
       start + "3;1#1;2;0;0;67#2;2;0;67;0#1@@$#2??@\x1b\\"},
      // Seven rows: a full sixel, '-', and one of a single bit.
      {"two sixel rows", Band(1, 7, {15, 15, 15, 15, 15, 15, 15}),
       start + "1;7#15;2;100;100;100#15~-#15@\x1b\\"},
      // Bits of a column: rows 0 and 2 in one colour, 1 in another.
      {"bits", Band(1, 3, {4, 0, 4}), start + "1;3#0;2;0;0;0#4;2;67;0;0#0A$#4D\x1b\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeSixel(c.band, kStandard), c.sixel) << c.name;
  }
  EXPECT_EQ(EncodeSixel(Band(0, 0, {}), kStandard), "");
}

TEST(SixelEncoderTest, PercentsAreTheNearest) {
  const std::pair<uint8_t, int> cases[] = {{0, 0}, {255, 100}, {170, 67}, {85, 33}, {1, 0}, {3, 1}};
  for (const auto& [component, percent] : cases) {
    EXPECT_EQ(SixelPercent(component), percent) << int{component};
  }
}

std::vector<uint8_t> FromBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

struct KittyChunk {
  std::string keys;
  std::string payload;
};

std::vector<KittyChunk> SplitChunks(const std::string& bytes) {
  std::vector<KittyChunk> chunks;
  size_t at = 0;
  while (at < bytes.size()) {
    EXPECT_EQ(bytes.substr(at, 3), "\x1b_G");
    const size_t semicolon = bytes.find(';', at);
    const size_t end = bytes.find("\x1b\\", at);
    chunks.push_back({bytes.substr(at + 3, semicolon - at - 3),
                      bytes.substr(semicolon + 1, end - semicolon - 1)});
    at = end + 2;
  }
  return chunks;
}

TEST(KittyGraphicsTest, PayloadsAreCutIntoChunksOfAtMost4096) {
  struct Case {
    size_t payload;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {10, {"a=T,m=0"}},
      {kKittyChunkBytes, {"a=T,m=0"}},
      {kKittyChunkBytes + 1, {"a=T,m=1", "q=2,m=0"}},
      {2 * kKittyChunkBytes + 5, {"a=T,m=1", "q=2,m=1", "q=2,m=0"}},
  };
  for (const Case& c : cases) {
    std::string payload;
    for (size_t i = 0; i < c.payload; ++i) payload += static_cast<char>('A' + i % 26);
    const std::vector<KittyChunk> chunks = SplitChunks(KittyChunks("a=T", payload));
    ASSERT_EQ(chunks.size(), c.keys.size()) << c.payload;
    std::string joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].keys, c.keys[i]) << c.payload;
      EXPECT_LE(chunks[i].payload.size(), kKittyChunkBytes);
      joined += chunks[i].payload;
    }
    EXPECT_EQ(joined, payload);
  }
}

TEST(KittyGraphicsTest, ABandIsItsRgbaPixelsCompressed) {
  const IndexedBand band = Band(3, 2, {1, 2, 4, 15, 0, 14});
  const std::vector<KittyChunk> chunks = SplitChunks(EncodeKittyBand(band, kStandard, 7));
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].keys, "a=T,f=32,o=z,s=3,v=2,i=7,C=1,q=2,m=0");
  const std::vector<uint8_t> compressed = FromBase64(chunks[0].payload);
  std::vector<uint8_t> rgba(3 * 2 * 4);
  uLongf size = rgba.size();
  ASSERT_EQ(uncompress(rgba.data(), &size, compressed.data(), compressed.size()), Z_OK);
  ASSERT_EQ(size, rgba.size());
  for (size_t i = 0; i < band.indices.size(); ++i) {
    const Rgb& want = kStandard[band.indices[i]];
    EXPECT_EQ(rgba[i * 4], want.red) << i;
    EXPECT_EQ(rgba[i * 4 + 1], want.green) << i;
    EXPECT_EQ(rgba[i * 4 + 2], want.blue) << i;
    EXPECT_EQ(rgba[i * 4 + 3], 0xFF) << i;
  }
}

TEST(IndexedBandTest, EnlargesEachPixelToASquare) {
  pixels::Picture picture;
  picture.Resize(2, 2, pixels::PixelFormat::kRgb24);
  const Rgb colours[] = {kStandard[1], kStandard[2], kStandard[3], kStandard[4]};
  for (int i = 0; i < 4; ++i) {
    uint8_t* pixel = picture.Row(i / 2) + (i % 2) * 3;
    pixel[0] = colours[i].red;
    pixel[1] = colours[i].green;
    pixel[2] = colours[i].blue;
  }
  // Rows 1 to 4 of the picture enlarged three times: the last of the first
  // row's three copies, then the second row's three.
  const IndexedBand band = IndexBand(picture, kStandard, 3, 2, 6);
  ASSERT_EQ(band.width, 6);
  ASSERT_EQ(band.height, 4);
  const std::vector<uint8_t> want = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4,
                                     3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4};
  EXPECT_EQ(band.indices, want);
}

TEST(GraphicsLayoutTest, TheLargestWholeScaleThatFits) {
  struct Case {
    int cell_width, cell_height;
    bool fits;
    pixels::FontWidth font;
    int scale;
  };
  const Case cases[] = {
      {9, 16, true, pixels::FontWidth::kNine, 1},  {8, 16, true, pixels::FontWidth::kEight, 1},
      {12, 24, true, pixels::FontWidth::kNine, 1}, {18, 32, true, pixels::FontWidth::kNine, 2},
      {17, 40, true, pixels::FontWidth::kEight, 2}, {27, 40, true, pixels::FontWidth::kNine, 2},
      {7, 16, false, {}, 0},                        {10, 15, false, {}, 0},
      {0, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    const auto layout = LayoutFor(GraphicsProtocol::kSixel, c.cell_width, c.cell_height);
    ASSERT_EQ(layout.has_value(), c.fits) << c.cell_width << "x" << c.cell_height;
    if (!layout) continue;
    EXPECT_EQ(layout->font_width, c.font) << c.cell_width << "x" << c.cell_height;
    EXPECT_EQ(layout->scale, c.scale) << c.cell_width << "x" << c.cell_height;
  }
}

TEST(GraphicsLayoutTest, BandsAreWholeTerminalRowsOverTheChangedRows) {
  struct Case {
    int cell_width, cell_height, first, end;
    TerminalBand band;
  };
  const Case cases[] = {
      {9, 16, 10, 11, {10, 11}},  // cells the size of the PC's: the same rows
      {9, 16, 0, 25, {0, 25}},
      // 20-pixel rows: PC row 10 is pixels 160-175, in terminal row 8; the
      // cells of rows 8 to 10 are written, so the band reaches to 10.
      {10, 20, 10, 11, {8, 11}},
      {18, 32, 3, 5, {3, 5}},  // twice as large both ways
      {10, 20, 24, 25, {19, 25}},
  };
  for (const Case& c : cases) {
    const auto layout = LayoutFor(GraphicsProtocol::kSixel, c.cell_width, c.cell_height);
    ASSERT_TRUE(layout);
    EXPECT_EQ(BandOfRows(*layout, c.first, c.end), c.band)
        << c.cell_width << "x" << c.cell_height << " rows " << c.first << "-" << c.end;
  }
}

PcState Screen() {
  PcState state;
  state.cursor_shape = 0x2000;  // hidden: no cursor blinking in the picture
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      state.text[static_cast<size_t>(PcState::Offset(column, row))] = static_cast<uint8_t>('a' + row % 26);
      state.text[static_cast<size_t>(PcState::Offset(column, row)) + 1] = 0x17;
    }
  }
  return state;
}

void Put(PcState& state, int column, int row, uint8_t character, uint8_t attribute) {
  state.text[static_cast<size_t>(PcState::Offset(column, row))] = character;
  state.text[static_cast<size_t>(PcState::Offset(column, row)) + 1] = attribute;
}

// The rows of the sixel images in `bytes`: each starts at a cursor move.
std::vector<std::string> SixelPlaces(const std::string& bytes) {
  std::vector<std::string> places;
  for (size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
    const size_t move = bytes.rfind("\x1b[", at);
    const size_t raster = bytes.find('"', at);
    places.push_back(bytes.substr(move, at - move) +
                     bytes.substr(raster, bytes.find('#', raster) - raster));
  }
  return places;
}

TEST(GraphicsScreenTest, OnlyChangedRowsGoOut) {
  GraphicsScreen screen(*LayoutFor(GraphicsProtocol::kSixel, 10, 20), std::nullopt);
  PcState state = Screen();
  const std::string first = screen.Frame(state, 0, true);
  // The whole picture, after all 25 rows of cells.
  EXPECT_EQ(SixelPlaces(first), std::vector<std::string>{"\x1b[H\"1;1;720;400"});
  EXPECT_NE(first.find("\x1b[25H"), std::string::npos);
  EXPECT_EQ(screen.Frame(state, 1, true), "") << "a still screen sends nothing";
  // A character in row 11 (PC rows are 16 pixels, terminal rows 20).
  Put(state, 5, 11, 'Z', 0x17);
  const std::string change = screen.Frame(state, 2, true);
  EXPECT_EQ(SixelPlaces(change), std::vector<std::string>{"\x1b[9H\"1;1;720;60"});
  // Its cells first, concealed, then the band over them.
  EXPECT_LT(change.find("\x1b[11H"), change.find("\x1bP"));
  EXPECT_NE(change.find("\x1b[0;8m"), std::string::npos);
  EXPECT_NE(change.find("llllZ"), std::string::npos) << "row 11's characters";
  // Two rows far apart: two bands. PC row 20 is pixels 304-319, in
  // terminal row 16, and its cells are written in row 20: the band over
  // them reaches from 16 to 20.
  Put(state, 1, 2, 'Y', 0x17);
  Put(state, 1, 20, 'X', 0x17);
  EXPECT_EQ(SixelPlaces(screen.Frame(state, 3, true)),
            (std::vector<std::string>{"\x1b[H\"1;1;720;40", "\x1b[16H\"1;1;720;100"}));
}

TEST(GraphicsScreenTest, ABlinkPhaseSendsTheBlinkingRows) {
  GraphicsScreen screen(*LayoutFor(GraphicsProtocol::kSixel, 9, 16), std::nullopt);
  PcState state = Screen();
  Put(state, 40, 7, 'B', 0x97);  // blinking
  (void)screen.Frame(state, 0, true);
  EXPECT_EQ(screen.Frame(state, 15, true), "") << "within the shown phase";
  EXPECT_EQ(SixelPlaces(screen.Frame(state, 16, true)),
            std::vector<std::string>{"\x1b[7H\"1;1;720;16"});
  EXPECT_EQ(SixelPlaces(screen.Frame(state, 32, true)),
            std::vector<std::string>{"\x1b[7H\"1;1;720;16"});
  state.bright_background = true;  // bit 7 no longer blinks: the colours change
  (void)screen.Frame(state, 33, true);
  EXPECT_EQ(screen.Frame(state, 48, true), "");
}

TEST(GraphicsScreenTest, CharactersThatDoNotShowAreStillWrittenInTheCells) {
  GraphicsScreen screen(*LayoutFor(GraphicsProtocol::kSixel, 9, 16), Rgb{1, 2, 3});
  PcState state = Screen();
  Put(state, 1, 4, ' ', 0x11);  // blue on blue
  (void)screen.Frame(state, 0, true);
  Put(state, 1, 4, 'Q', 0x11);  // the same blue picture
  const std::string out = screen.Frame(state, 1, true);
  EXPECT_NE(out.find("\x1b[0;8;38;2;1;2;3m\x1b[4HQeee"), std::string::npos) << "hidden pen";
}

TEST(GraphicsScreenTest, KittyBandsAreOneImageATerminalRow) {
  GraphicsScreen screen(*LayoutFor(GraphicsProtocol::kKitty, 9, 16), std::nullopt);
  PcState state = Screen();
  const std::string first = screen.Frame(state, 0, true);
  size_t images = 0;
  for (size_t at = first.find("a=T"); at != std::string::npos; at = first.find("a=T", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 25u);
  Put(state, 3, 3, 'K', 0x1E);
  const std::string change = screen.Frame(state, 1, true);
  EXPECT_NE(change.find("\x1b[3H\x1b_Ga=T,f=32,o=z,s=720,v=16,i=3,"), std::string::npos);
  EXPECT_EQ(change.find("a=T", change.find("a=T") + 1), std::string::npos) << "one image";
}

TEST(GraphicsChoiceTest, TheModeFromTheSettingAndTheTerminal) {
  TerminalCapabilities sixel;
  sixel.sixel = true;
  sixel.cell_width_px = 10;
  sixel.cell_height_px = 20;
  TerminalCapabilities kitty = sixel;
  kitty.kitty_graphics = true;
  TerminalCapabilities silent;
  silent.cell_width_px = 10;
  silent.cell_height_px = 20;
  TerminalCapabilities area_only;  // the text area's size: 1000 x 600 over 100 x 30
  area_only.sixel = true;
  area_only.text_area_width_px = 1000;
  area_only.text_area_height_px = 600;
  TerminalCapabilities sizeless;
  sizeless.sixel = true;
  struct Case {
    const char* name;
    TerminalMode mode;
    TerminalCapabilities caps;
    GraphicsProtocol protocol;  // kNone: text cells
  };
  const Case cases[] = {
      {"sixel", TerminalMode::kChosenByProbe, sixel, GraphicsProtocol::kSixel},
      {"kitty before sixel", TerminalMode::kChosenByProbe, kitty, GraphicsProtocol::kKitty},
      {"no answer", TerminalMode::kChosenByProbe, silent, GraphicsProtocol::kNone},
      {"asked for", TerminalMode::kGraphics, silent, GraphicsProtocol::kSixel},
      {"text asked for", TerminalMode::kText, kitty, GraphicsProtocol::kNone},
      {"from the text area", TerminalMode::kChosenByProbe, area_only, GraphicsProtocol::kSixel},
      {"no size", TerminalMode::kGraphics, sizeless, GraphicsProtocol::kNone},
  };
  for (const Case& c : cases) {
    const auto layout = ChooseGraphics(c.mode, c.caps, 100, 30);
    EXPECT_EQ(layout ? layout->protocol : GraphicsProtocol::kNone, c.protocol) << c.name;
    if (layout) {
      EXPECT_EQ(layout->cell_height_px, 20) << c.name;
    }
  }
  std::string error;
  EXPECT_EQ(TerminalModeFrom(nullptr, &error), TerminalMode::kChosenByProbe);
  EXPECT_EQ(TerminalModeFrom("", &error), TerminalMode::kChosenByProbe);
  EXPECT_EQ(TerminalModeFrom("graphics", &error), TerminalMode::kGraphics);
  EXPECT_EQ(TerminalModeFrom("text", &error), TerminalMode::kText);
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(TerminalModeFrom("sixel", &error));
  EXPECT_EQ(error, "CELLSHOW_TERMINAL is \"sixel\": it takes graphics or text");
}

// A fade of `steps` steps, one a retrace, played to a terminal that takes
// `write_ns` to take each picture; the player's clock trails the host's
// while a write holds it, and catches up after.
struct FadeRun {
  int drawn = 0;
  bool last_drawn = false;
  uint64_t last_shown_ns = 0;  // when the last step was taken
  uint64_t dropped = 0;
};

FadeRun PlayFade(int steps, uint64_t write_ns) {
  BandPacing pacing;
  FadeRun run;
  uint64_t now = 0;
  int last_sent = -1;
  auto write = [&](int step) {
    const uint64_t start = now;
    now += write_ns;
    pacing.Written(start, now);
    ++run.drawn;
    last_sent = step;
    run.last_shown_ns = now;
  };
  for (int step = 0; step < steps; ++step) {
    const uint64_t retrace = FrameStartNs(static_cast<uint64_t>(step));
    if (now < retrace) now = retrace;  // the player waits for its retrace
    if (pacing.Offer(now)) write(step);
  }
  // The player waits for a key: the held picture goes out when it is due.
  if (const auto due = pacing.HeldUntilNs()) {
    if (now < *due) now = *due;
    if (pacing.TakeHeld(now)) write(steps - 1);
  }
  run.last_drawn = last_sent == steps - 1;
  run.dropped = pacing.dropped();
  return run;
}

TEST(BandPacingTest, ASlowTerminalGetsFewerStepsAndTheFadeEndsOnTime) {
  const int steps = 64;
  const uint64_t fade_ns = FrameStartNs(steps - 1);
  struct Case {
    uint64_t write_ns;
    bool drops;
  };
  const Case cases[] = {{1'000'000, false}, {10'000'000, false}, {30'000'000, true}, {40'000'000, true},
                        {120'000'000, true}};
  for (const Case& c : cases) {
    const FadeRun run = PlayFade(steps, c.write_ns);
    EXPECT_TRUE(run.last_drawn) << c.write_ns;
    EXPECT_EQ(run.drawn + static_cast<int>(run.dropped), steps) << c.write_ns;
    if (c.drops) {
      EXPECT_LT(run.drawn, steps / 2) << c.write_ns;
    } else {
      EXPECT_EQ(run.drawn, steps) << c.write_ns;
    }
    // The last step shows within 10% of the fade's own time, and at most
    // the time of two writes after it.
    EXPECT_LE(run.last_shown_ns, fade_ns + std::max(fade_ns / 10, 2 * c.write_ns)) << c.write_ns;
  }
}

}  // namespace
}  // namespace cellshow::terminal
