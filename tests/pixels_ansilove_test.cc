// The picture of text cells beside an independent renderer of the VGA font
// (Debian's ansilove, which draws .bin files of raw screen rows): all 256
// characters in all 256 attributes, pixel for pixel, with 9-pixel cells, in
// blink mode (both phases) and with bright backgrounds.

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <vector>

#include "bench/cell_fixtures.h"
#include "pixels/text_cells.h"
#include "tests/support/player_harness.h"
#include "tests/support/png_image.h"
#include "tests/support/run_program.h"

namespace cellshow::pixels {
namespace {

using testing::ScratchDir;

Picture OurPicture(const std::vector<uint8_t>& cells, Bit7 bit7) {
  const int rows = static_cast<int>(cells.size() / kRowBytes);
  Picture picture;
  picture.Resize(RowWidth(FontWidth::kNine), rows * kCellHeight, PixelFormat::kRgb24);
  const TextColours colours = TextColoursOf(StandardVgaPalette());
  const CellStyle style{FontWidth::kNine, PixelFormat::kRgb24, bit7};
  for (int row = 0; row < rows; ++row) {
    DrawTextRow(std::span(cells).subspan(static_cast<size_t>(row) * kRowBytes, kRowBytes),
                colours, style, picture.Row(row * kCellHeight), picture.Stride());
  }
  return picture;
}

Picture Ansilove(const std::vector<uint8_t>& cells, bool ice_colours) {
  const auto ansilove = testing::FindOnPath("ansilove");
  if (!ansilove) throw std::runtime_error("ansilove is not installed (scripts/setup test)");
  testing::WriteFile("cells.bin", cells);
  std::vector<std::string> args = {"-q", "-b", "9", "-c", "80"};
  if (ice_colours) args.push_back("-i");
  args.insert(args.end(), {"-o", "cells.png", "cells.bin"});
  const testing::ProgramRun run = testing::RunProgram(*ansilove, args);
  if (run.status != 0) throw std::runtime_error("ansilove failed: " + run.err);
  return testing::ReadPng("cells.png");
}

// Names the first cells that differ, with the first pixel of each.
std::string Differences(const Picture& ours, const Picture& theirs) {
  std::ostringstream out;
  int shown = 0;
  int differing = 0;
  for (int cell = 0; cell < 65536; ++cell) {
    const int x0 = cell % kScreenColumns * 9;
    const int y0 = cell / kScreenColumns * kCellHeight;
    bool differs = false;
    for (int y = y0; y < y0 + kCellHeight && !differs; ++y) {
      for (int x = x0; x < x0 + 9 && !differs; ++x) {
        if (ours.PixelAt(x, y) == theirs.PixelAt(x, y)) continue;
        differs = true;
        if (shown++ < 8) {
          const Rgb a = ours.PixelAt(x, y);
          const Rgb b = theirs.PixelAt(x, y);
          out << " [char " << std::hex << cell % 256 << "h attr " << cell / 256 << "h at "
              << std::dec << x - x0 << "," << y - y0 << ": ours " << int{a.red} << "/"
              << int{a.green} << "/" << int{a.blue} << ", theirs " << int{b.red} << "/"
              << int{b.green} << "/" << int{b.blue} << "]";
        }
      }
    }
    differing += differs ? 1 : 0;
  }
  return differing == 0 ? "" : std::to_string(differing) + " cells differ:" + out.str();
}

void ExpectSame(const Picture& ours, const Picture& theirs) {
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  EXPECT_EQ(Differences(ours, theirs), "");
}

TEST(PixelsBesideAnsilove, BrightBackgrounds) {
  ScratchDir dir;
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  ExpectSame(OurPicture(cells, Bit7::kBrightBackground), Ansilove(cells, true));
}

// ansilove does not blink: it draws bit-7 cells with the foreground shown and
// the background in colours 0-7, which is the visible phase. It takes
// background 8 as 8, though (dark grey, where the VGA shows black), so for
// the 16 attributes 80h-8Fh it is given the same cells without bit 7, which
// look the same in this phase.
TEST(PixelsBesideAnsilove, BlinkModeVisiblePhase) {
  ScratchDir dir;
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  std::vector<uint8_t> theirs = cells;
  for (size_t i = 1; i < theirs.size(); i += 2) {
    if ((theirs[i] & 0xF0) == 0x80) theirs[i] &= 0x7F;
  }
  ExpectSame(OurPicture(cells, Bit7::kBlinkShown), Ansilove(theirs, false));
}

// In the hidden phase a bit-7 cell shows its background where the glyph
// was: the same as the cell in its background colour on that background.
TEST(PixelsBesideAnsilove, BlinkModeHiddenPhase) {
  ScratchDir dir;
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  std::vector<uint8_t> theirs = cells;
  for (size_t i = 1; i < theirs.size(); i += 2) {
    if ((theirs[i] & 0x80) != 0) {
      const auto background = static_cast<uint8_t>((theirs[i] >> 4) & 7);
      theirs[i] = static_cast<uint8_t>(background << 4 | background);
    }
  }
  ExpectSame(OurPicture(cells, Bit7::kBlinkHidden), Ansilove(theirs, false));
}

}  // namespace
}  // namespace cellshow::pixels
