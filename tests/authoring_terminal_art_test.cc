// ANSI art as programs of today write it for terminals (Debian's chafa,
// jp2a and toilet; scripts/setup test installs them), imported as an author
// would: every line of the program's output is one row, with no empty rows
// between, and what it draws lands on the glyphs it meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/base/tool_error.h"
#include "authoring/pictures/approximate_glyph.h"
#include "authoring/pictures/picture.h"
#include "authoring/render/png_writer.h"
#include "platform/utf8.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

namespace cellshow {
namespace {

using testing::ScratchDir;

// A PNG whose pixel at (x, y) is colour(x, y): red, green, blue.
void WritePicture(const std::string& name, int width, int height,
                  const std::function<std::array<uint8_t, 3>(int, int)>& colour) {
  MemorySink sink;
  PngWriter png(sink, width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<uint8_t, 3> rgb = colour(x, y);
      std::copy(rgb.begin(), rgb.end(), row.begin() + static_cast<ptrdiff_t>(x) * 3);
    }
    png.WriteRow(row);
  }
  png.Finish();
  testing::WriteFile(name, sink.bytes);
}

// A small picture of colour ramps for the programs to draw: red across,
// green down, so that every cell of their output differs from a blank.
void WriteRamps(const std::string& name, int width, int height) {
  WritePicture(name, width, height, [&](int x, int y) {
    return std::array<uint8_t, 3>{static_cast<uint8_t>(64 + x * 191 / width),
                                  static_cast<uint8_t>(64 + y * 191 / height), 96};
  });
}

// A disc on a plain ground: its rim is what chafa draws with eighth blocks
// and quadrants.
void WriteDisc(const std::string& name, int width, int height) {
  WritePicture(name, width, height, [&](int x, int y) {
    const int dx = x - width / 2;
    const int dy = (y - height / 2) * 2;
    const int radius = height * 4 / 5;
    return dx * dx + dy * dy < radius * radius ? std::array<uint8_t, 3>{240, 200, 40}
                                               : std::array<uint8_t, 3>{20, 40, 120};
  });
}

std::string OutputOf(const std::string& program, const std::vector<std::string>& args) {
  const auto path = testing::FindOnPath(program);
  if (!path) throw std::runtime_error(program + " is not installed (scripts/setup test)");
  const testing::ProgramRun run = testing::RunProgram(*path, args);
  if (run.status != 0) throw std::runtime_error(program + " failed: " + run.err);
  return run.out;
}

DecodedPicture Import(const std::string& art, const PictureOptions& options = {}) {
  return DecodeAnsiPicture({reinterpret_cast<const uint8_t*>(art.data()), art.size()}, options);
}

int Lines(const std::string& art) {
  return static_cast<int>(std::count(art.begin(), art.end(), '\n'));
}

bool HasWarning(const DecodedPicture& picture, const std::string& text) {
  return std::any_of(picture.warnings.begin(), picture.warnings.end(),
                     [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

// Each row drawn: its last column holds what the program put there, not the
// blank of a row nobody drew.
void ExpectEveryRowDrawnToTheEnd(const DecodedPicture& picture) {
  for (int row = 0; row < picture.Rows(); ++row) {
    const size_t last = static_cast<size_t>(row) * kRowBytes + kRowBytes - 2;
    EXPECT_FALSE(picture.cells[last] == kBlankChar && picture.cells[last + 1] == kBlankAttr)
        << "row " << row + 1 << " is blank at its end";
  }
}

TEST(TerminalArt, ChafaSymbolsTakeOneRowPerLine) {
  const ScratchDir dir;
  WriteRamps("ramps.png", 64, 32);
  const std::string art =
      OutputOf("chafa", {"--size", "80x6", "--stretch", "--format", "symbols", "--colors", "256",
                         "--symbols", "half+solid+space", "ramps.png"});
  ASSERT_EQ(Lines(art), 6) << "chafa drew a different picture than asked";
  const DecodedPicture picture = Import(art);
  EXPECT_EQ(picture.Rows(), 6);
  EXPECT_TRUE(HasWarning(picture, "read with wrap = \"deferred\""))
      << ::testing::PrintToString(picture.warnings);
  ExpectEveryRowDrawnToTheEnd(picture);
}

// How many characters of the art have only a stand-in in code page 437.
int CharactersWithStandIns(const std::string& art) {
  int count = 0;
  for (std::string_view rest = art; !rest.empty();) {
    const DecodedChar c = DecodeUtf8(rest);
    rest.remove_prefix(c.length == 0 ? 1 : c.length);
    if (c.length > 0 && ApproximateCp437(c.code_point)) ++count;
  }
  return count;
}

// chafa's own choice of symbols (eighth blocks, quadrants, lines the PC
// font lacks): refused with the option named, and taken with it.
TEST(TerminalArt, ChafaDefaultSymbolsNeedApproximate) {
  const ScratchDir dir;
  WriteDisc("disc.png", 160, 96);
  const std::string art = OutputOf(
      "chafa", {"--size", "80x12", "--stretch", "--format", "symbols", "--colors", "256",
                "disc.png"});
  ASSERT_EQ(Lines(art), 12) << "chafa drew a different picture than asked";
  const int stand_ins = CharactersWithStandIns(art);
  ASSERT_GT(stand_ins, 0) << "chafa drew only glyphs code page 437 has: " << art;
  try {
    Import(art);
    ADD_FAILURE() << "chafa's symbols were taken without approximate";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("approximate = true"), std::string::npos)
        << error.what();
  }
  PictureOptions approximate;
  approximate.approximate = true;
  const DecodedPicture picture = Import(art, approximate);
  EXPECT_EQ(picture.Rows(), 12);
  ExpectEveryRowDrawnToTheEnd(picture);
  EXPECT_TRUE(HasWarning(picture, "has " + std::to_string(stand_ins) +
                                  " characters that code page 437 has no glyph for, drawn as "
                                  "the nearest glyph it has"))
      << ::testing::PrintToString(picture.warnings);
}

TEST(TerminalArt, Jp2aColoursTakeOneRowPerLine) {
  const ScratchDir dir;
  WriteRamps("ramps.png", 64, 32);
  const std::string art =
      OutputOf("jp2a", {"--width=80", "--colors", "--chars=.:-=+*#%@", "ramps.png"});
  ASSERT_GE(Lines(art), 2);
  const DecodedPicture picture = Import(art);
  EXPECT_EQ(picture.Rows(), Lines(art));
  EXPECT_TRUE(HasWarning(picture, "read with wrap = \"deferred\""))
      << ::testing::PrintToString(picture.warnings);
  ExpectEveryRowDrawnToTheEnd(picture);
}

// toilet's lines are as wide as its letters: nothing to decide about
// wrapping, but its UTF-8 box drawing must land on the PC's box glyphs.
TEST(TerminalArt, ToiletBorderIsBoxDrawing) {
  const std::string art = OutputOf("toilet", {"-f", "term", "-F", "border", "Hi"});
  const DecodedPicture picture = Import(art);
  ASSERT_EQ(picture.Rows(), 3) << art;
  EXPECT_EQ(picture.cells[0], 0xDA);          // ┌
  EXPECT_EQ(picture.cells[2], 0xC4);          // ─
  EXPECT_EQ(picture.cells[kRowBytes], 0xB3);  // │
  EXPECT_EQ(picture.cells[kRowBytes + 2], 'H');
  EXPECT_TRUE(picture.warnings.empty()) << ::testing::PrintToString(picture.warnings);
}

}  // namespace
}  // namespace cellshow
