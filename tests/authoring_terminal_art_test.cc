// ANSI art as programs of today write it for terminals (Debian's chafa,
// jp2a and toilet; scripts/setup test installs them), imported as an author
// would: every line of the program's output is one row, with no empty rows
// between, and what it draws lands on the glyphs it meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/pictures/picture.h"
#include "authoring/render/png_writer.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

namespace cellshow {
namespace {

using testing::ScratchDir;

// A small picture of colour ramps for the programs to draw: red across,
// green down, so that every cell of their output differs from a blank.
void WriteRamps(const std::string& name, int width, int height) {
  MemorySink sink;
  PngWriter png(sink, width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(64 + x * 191 / width);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(64 + y * 191 / height);
      row[static_cast<size_t>(x) * 3 + 2] = 96;
    }
    png.WriteRow(row);
  }
  png.Finish();
  testing::WriteFile(name, sink.bytes);
}

std::string OutputOf(const std::string& program, const std::vector<std::string>& args) {
  const auto path = testing::FindOnPath(program);
  if (!path) throw std::runtime_error(program + " is not installed (scripts/setup test)");
  const testing::ProgramRun run = testing::RunProgram(*path, args);
  if (run.status != 0) throw std::runtime_error(program + " failed: " + run.err);
  return run.out;
}

DecodedPicture Import(const std::string& art) {
  return DecodeAnsiPicture({reinterpret_cast<const uint8_t*>(art.data()), art.size()}, {});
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
