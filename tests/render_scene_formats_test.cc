// The scene's other formats drawn by cellshow render and by an independent
// renderer (Debian's ansilove), pixel for pixel, from fixtures made here
// (tests/fixtures/authoring/scene_art.h). Where the two are meant to differ
// (a palette or font the file carries, colours outside the 16), the test
// says which cells and why.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pixels/picture.h"
#include "tests/fixtures/authoring/scene_art.h"
#include "tests/support/player_harness.h"
#include "tests/support/png_image.h"
#include "tests/support/run_program.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif

namespace cellshow {
namespace {

using fixtures::Bytes;
using pixels::Picture;
using testing::ProgramRun;
using testing::ScratchDir;

constexpr int kCellHeight = 16;

// The cells that differ, as "row,column" (1-based), the first few named.
constexpr int kCellWidth = 8;

std::string DifferingCells(const Picture& ours, const Picture& theirs) {
  const int cell_width = kCellWidth;
  if (ours.width != theirs.width || ours.height != theirs.height) {
    return "the sizes differ: ours " + std::to_string(ours.width) + "x" +
           std::to_string(ours.height) + ", theirs " + std::to_string(theirs.width) + "x" +
           std::to_string(theirs.height);
  }
  std::ostringstream out;
  int differing = 0;
  for (int y0 = 0; y0 < ours.height; y0 += kCellHeight) {
    for (int x0 = 0; x0 < ours.width; x0 += cell_width) {
      bool differs = false;
      for (int y = y0; y < y0 + kCellHeight && !differs; ++y) {
        for (int x = x0; x < x0 + cell_width && !differs; ++x) {
          if (ours.PixelAt(x, y) == theirs.PixelAt(x, y)) continue;
          differs = true;
          if (differing < 6) {
            const Rgb a = ours.PixelAt(x, y);
            const Rgb b = theirs.PixelAt(x, y);
            out << " [" << y0 / kCellHeight + 1 << "," << x0 / cell_width + 1 << ": ours "
                << int{a.red} << "/" << int{a.green} << "/" << int{a.blue} << ", theirs "
                << int{b.red} << "/" << int{b.green} << "/" << int{b.blue} << "]";
          }
        }
      }
      differing += differs ? 1 : 0;
    }
  }
  return differing == 0 ? "" : std::to_string(differing) + " cells differ:" + out.str();
}

struct Rendered {
  Picture ours;
  Picture theirs;
  std::string warnings;  // what cellshow render said on standard error
};

// The other renderer draws these formats with 8-pixel cells (its 9th column
// is for .bin and .ans alone), so both are drawn so.
Rendered RenderBoth(const std::string& name, const Bytes& ours_bytes,
                    const std::string& theirs_name, const Bytes& theirs_bytes,
                    std::vector<std::string> ansilove_options) {
  const auto ansilove = testing::FindOnPath("ansilove");
  if (!ansilove) throw std::runtime_error("ansilove is not installed (scripts/setup test)");
  Rendered rendered;
  testing::WriteFile(name, ours_bytes);
  const ProgramRun ours = testing::RunProgram(
      CELLSHOW_TOOL_PATH, {"render", name, "-o", "ours.png", "--font-width", "8"});
  if (ours.status != 0) throw std::runtime_error("cellshow render failed: " + ours.err);
  rendered.warnings = ours.err;
  testing::WriteFile(theirs_name, theirs_bytes);
  ansilove_options.insert(ansilove_options.end(), {"-q", "-o", "theirs.png", theirs_name});
  const ProgramRun theirs = testing::RunProgram(*ansilove, ansilove_options);
  if (theirs.status != 0) throw std::runtime_error("ansilove failed: " + theirs.err);
  rendered.ours = testing::ReadPng("ours.png");
  rendered.theirs = testing::ReadPng("theirs.png");
  return rendered;
}

// Every character in rows of `width`, in attributes that run through all
// 256 (bit 7 among them), `rows` rows.
Bytes Pattern(int width, int rows) {
  Bytes cells;
  for (int i = 0; i < width * rows; ++i) {
    cells.push_back(static_cast<uint8_t>(i % 256));
    cells.push_back(static_cast<uint8_t>((i * 37 + i / 256) % 256));
  }
  return cells;
}

struct PixelCase {
  const char* name;
  std::string file;
  Bytes bytes;
  Bytes theirs;           // what the other renderer is given, when not `bytes`
  std::string differing;  // "" where the two agree
  std::string theirs_file = "";  // its name, when not `file`
  std::vector<std::string> ansilove_options = {};
};

void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.file; }

class SceneFormatPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(SceneFormatPixels, AsTheIndependentRendererDrawsThem) {
  ScratchDir dir;
  const PixelCase& c = GetParam();
  const Rendered rendered =
      RenderBoth(c.file, c.bytes, c.theirs_file.empty() ? c.file : c.theirs_file,
                 c.theirs.empty() ? c.bytes : c.theirs, c.ansilove_options);
  EXPECT_EQ(DifferingCells(rendered.ours, rendered.theirs), c.differing) << rendered.warnings;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes BlankCells(int rows) {
  Bytes cells;
  for (int i = 0; i < rows * 80; ++i) cells.insert(cells.end(), {0x20, 0x07});
  return cells;
}

void PutText(Bytes& cells, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = (static_cast<size_t>(row) * 80 + static_cast<size_t>(column) + i) * 2;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attribute;
  }
}

// ANSI art of the 15 text colours but black given as PabloDraw's 24-bit
// codes, each as a foreground on black and as a background behind black
// (black itself by SGR: see PabloDrawBlack below).
std::string PabloColours() {
  static const int kRgb[15][3] = {{0, 0, 170},    {0, 170, 0},    {0, 170, 170}, {170, 0, 0},
                                  {170, 0, 170},  {170, 85, 0},   {170, 170, 170}, {85, 85, 85},
                                  {85, 85, 255},  {85, 255, 85},  {85, 255, 255}, {255, 85, 85},
                                  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  std::string art;
  for (const auto& rgb : kRgb) {
    const std::string colour =
        std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
    art += "\x1b[40m\x1b[1;" + colour + "tfg\x1b[30m\x1b[0;" + colour + "tbg ";
  }
  return art;
}

std::vector<PixelCase> PixelCases() {
  using namespace fixtures;
  std::vector<PixelCase> cases;
  {
    XBinParts parts;
    parts.height = 4;
    parts.non_blink = true;
    cases.push_back({"XBinRaw", "a.xb", XBinFile(parts, Pattern(80, 4)), {}, ""});
    parts.compress = true;
    parts.palette = VgaPalette16();
    parts.font = VgaFontBytes();
    cases.push_back({"XBinCompressed", "b.xb", XBinFile(parts, Pattern(80, 4)), {}, ""});
    // Without the non-blink flag, bit 7 blinks. The other renderer draws
    // every XBin with bright backgrounds, whatever the flag says; given the
    // same cells without bit 7, it draws what the blinking cells show in
    // their visible phase, which is what cellshow render draws.
    parts.non_blink = false;
    Bytes visible = Pattern(80, 4);
    for (size_t i = 1; i < visible.size(); i += 2) visible[i] &= 0x7F;
    cases.push_back(
        {"XBinBlink", "c.xb", XBinFile(parts, Pattern(80, 4)), XBinFile(parts, visible), ""});
  }
  cases.push_back({"Artworx", "a.adf", ArtworxFile(Pattern(80, 4)), {}, ""});
  {
    // Character 01h is left out: see the iCE Draw differences below.
    Bytes cells = Pattern(80, 4);
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = cells[i] == 1 ? 2 : cells[i];
    for (int i = 0; i < 80; ++i) {  // a row of runs
      cells.push_back(i < 50 ? 0xB1 : 0xDB);
      cells.push_back(i < 50 ? 0x4E : 0x9F);
    }
    cases.push_back({"IceDraw", "a.idf", IceDrawFile(cells, 80), {}, ""});
  }
  {
    const std::string pcb =
        "@X07plain @X1Fwhite on blue@X4E yellow on red@x70 black on grey\r\n"
        "@X07gone@CLS@@X2Aafter a clear\r\n" +
        std::string(80, '=') + "\r\nafter a full line, an empty row\r\n@X3Eend\r\n";
    cases.push_back({"PcBoard", "a.pcb", Text(pcb), {}, ""});
  }
  {
    Bytes tnd = TundraHeader();
    TundraColoured(tnd, 2, 'R', 0xFF5555);
    AppendText(tnd, "ed ");
    TundraColoured(tnd, 4, 'B', 0x0000AA);
    AppendText(tnd, "lue back ");
    TundraColoured(tnd, 6, 'W', 0xFFFFFF, 0xAA0000);
    AppendText(tnd, "hite on red");
    TundraMove(tnd, 2, 10);
    AppendText(tnd, "row 3 column 11");
    TundraMove(tnd, 3, 0);
    TundraColoured(tnd, 6, '#', 0xAAAAAA, 0x555555);
    AppendText(tnd, std::string(70, '#'));
    // The other renderer leaves out the row the cursor ends on (see
    // TundraLastRow below): it ends on a row of its own here.
    TundraMove(tnd, 4, 0);
    cases.push_back({"Tundra", "a.tnd", tnd, {}, ""});
  }
  {
    // Exactly the text colours, with bright backgrounds (SAUCE's iCE flag).
    Bytes ans = Text(PabloColours());
    Append(ans, SauceRecordBytes(1, 1, 80, 1, 0x01));
    cases.push_back({"PabloDrawColours", "a.ans", ans, {}, ""});
  }
  {
    // The other renderer has no Avatar reader: it is given the cells the
    // codes stand for, written out as a .bin, which it reads.
    std::string avt = "\x16\x01\x1Fwhite on blue\x16\x01\x4E\x19\xB1\x05 five\r\n";
    avt += "\x16\x08\x03\x0A\x16\x01\x0Arow 3 column 10\x16\x03up\x16\x06!";
    avt += "\x16\x01\x2F\x16\x19\x02" "ab\x03";
    Bytes cells = BlankCells(4);
    PutText(cells, 0, 0, "white on blue", 0x1F);
    PutText(cells, 0, 13, "\xB1\xB1\xB1\xB1\xB1 five", 0x4E);
    PutText(cells, 2, 9, "row 3 column 10", 0x0A);
    PutText(cells, 1, 24, "up", 0x0A);
    PutText(cells, 1, 27, "!", 0x0A);
    PutText(cells, 1, 28, "ababab", 0x2F);
    cells.resize(3 * 160);
    PixelCase c{"Avatar", "a.avt", Text(avt), cells, ""};
    c.theirs_file = "a.bin";
    c.ansilove_options = {"-c", "80"};
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneFormatPixels, ::testing::ValuesIn(PixelCases()),
                         [](const ::testing::TestParamInfo<PixelCase>& c) {
                           return std::string(c.param.name);
                         });

// Where the two differ, and why cellshow's picture is the one meant:
std::vector<PixelCase> DifferenceCases() {
  using namespace fixtures;
  std::vector<PixelCase> cases;
  {
    // A palette of its own: the other renderer shows the file's colours
    // (here colour 1 as pure red), a presentation only the 16 text colours
    // of the VGA's DAC, so cellshow shows the nearest (red, 4) and warns.
    XBinParts parts;
    parts.height = 1;
    parts.non_blink = true;
    parts.palette = VgaPalette16();
    parts.palette[3] = 63, parts.palette[4] = 0, parts.palette[5] = 0;
    Bytes cells = BlankCells(1);
    PutText(cells, 0, 0, "\xDB\xDB", 0x01);
    cases.push_back({"XBinPalette", "p.xb", XBinFile(parts, cells), {},
                     "2 cells differ: [1,1: ours 170/0/0, theirs 255/0/0] [1,2: ours 170/0/0, "
                     "theirs 255/0/0]"});
  }
  {
    // A font of its own: the other renderer draws its glyphs; a
    // presentation shows the VGA's font, so cellshow draws that and warns.
    XBinParts parts;
    parts.height = 1;
    parts.font = VgaFontBytes();
    for (size_t row = 0; row < 16; ++row) parts.font['A' * 16 + row] = 0xFF;
    Bytes cells = BlankCells(1);
    PutText(cells, 0, 0, "AB", 0x07);
    cases.push_back({"XBinFont", "f.xb", XBinFile(parts, cells), {},
                     "1 cells differ: [1,1: ours 0/0/0, theirs 170/170/170]"});
  }
  {
    // Wider than the screen: the other renderer draws all 100 columns; a
    // presentation's screen has 80, so cellshow cuts the rest and warns.
    XBinParts parts;
    parts.width = 100;
    parts.height = 1;
    cases.push_back({"XBinWide", "w.xb", XBinFile(parts, Pattern(100, 1)), {},
                     "the sizes differ: ours 640x16, theirs 800x16"});
  }
  {
    // The last row half full: the other renderer leaves it out, losing its
    // cells; cellshow keeps them, the rest of the row blank.
    cases.push_back({"IceDrawPartialRow", "r.idf", IceDrawFile(Pattern(120, 1), 80), {},
                     "the sizes differ: ours 640x32, theirs 640x16"});
  }
  {
    // A run is the pair 01h 00h, a count and the cell; character 01h in
    // any other attribute is a cell like any other (a smiley in colour).
    // The other renderer takes every 01h for a run and reads the next cell
    // as its count, shifting what follows.
    Bytes cells = BlankCells(1);
    PutText(cells, 0, 0, "\x01" "AB", 0x1F);
    cases.push_back({"IceDrawSmiley", "s.idf", IceDrawFile(cells, 80), {},
                     "64 cells differ: [1,1: ours 0/0/170, theirs 255/255/255] [1,2: ours 0/0/170, "
                     "theirs 255/255/255] [1,4: ours 0/0/0, theirs 0/0/170] [1,5: ours 0/0/0, theirs "
                     "0/0/170] [1,6: ours 0/0/0, theirs 0/0/170] [1,7: ours 0/0/0, theirs 0/0/170]"});
  }
  {
    // @POS:n@ moves to column n, and other @ macros stay text; a tab stops
    // every 8 columns. The other renderer drops every @ and the code's
    // letters stay, and its tab moves 8 columns on from where it is.
    const std::string pcb = "a@POS:20@b\r\nmail@example\r\nab\tc\r\n";
    cases.push_back({"PcBoardMacrosAndTabs", "m.pcb", Text(pcb), {},
                     "18 cells differ: [1,2: ours 0/0/0, theirs 170/170/170] [1,3: ours 0/0/0, theirs "
                     "170/170/170] [1,4: ours 0/0/0, theirs 170/170/170] [1,5: ours 0/0/0, theirs "
                     "170/170/170] [1,6: ours 0/0/0, theirs 170/170/170] [1,7: ours 0/0/0, theirs "
                     "170/170/170]"});
  }
  {
    // PCBoard sends the escape sequences in a file on to the caller's
    // terminal, which acts on them (SAUCE's PCBoard type is "PCBoard colour
    // codes and macros, and ANSI codes"); the other renderer draws them as
    // characters.
    cases.push_back({"PcBoardWithAnsi", "b.pcb",
                     Text("a\x1b[1mb@X1Fc\x1b[41md\x1b[2Ce\r\n\x1b[0;32mgreen@X70grey"), {},
                     "33 cells differ: [1,2: ours 255/255/255, theirs 0/0/0] [1,3: ours 0/0/170, "
                     "theirs 0/0/0] [1,4: ours 170/0/0, theirs 0/0/0] [1,5: ours 0/0/0, theirs "
                     "170/170/170] [1,6: ours 0/0/0, theirs 170/170/170] [1,7: ours 170/0/0, "
                     "theirs 0/0/170]"});
  }
  {
    // @X with a background of 8 or more sets bit 7, which blinks (the
    // visible phase here) unless the presentation has bright backgrounds:
    // PCBoard sent it as blinking. The other renderer shows a bright
    // background.
    cases.push_back({"PcBoardBlink", "b.pcb", Text("@X9Eblink\r\n"), {},
                     "5 cells differ: [1,1: ours 0/0/170, theirs 85/85/255] [1,2: ours 0/0/170, theirs "
                     "85/85/255] [1,3: ours 0/0/170, theirs 85/85/255] [1,4: ours 0/0/170, theirs "
                     "85/85/255] [1,5: ours 0/0/170, theirs 85/85/255]"});
  }
  {
    // Before its first colour code the art is light grey on black, as a
    // cleared screen; the other renderer starts in black on black, so the
    // characters do not show.
    Bytes tnd = TundraHeader();
    AppendText(tnd, "grey");
    TundraMove(tnd, 1, 0);
    cases.push_back({"TundraFirstColours", "c.tnd", tnd, {},
                     "4 cells differ: [1,1: ours 170/170/170, theirs 0/0/0] [1,2: ours 170/170/170, "
                     "theirs 0/0/0] [1,3: ours 170/170/170, theirs 0/0/0] [1,4: ours 170/170/170, "
                     "theirs 0/0/0]"});
  }
  {
    // The last row, reached by a move, is drawn; the other renderer leaves
    // out the row a move last went to, and what was drawn there.
    Bytes tnd = TundraHeader();
    TundraColoured(tnd, 2, 'x', 0xAAAAAA);
    TundraMove(tnd, 1, 0);
    AppendText(tnd, "yz");
    cases.push_back({"TundraLastRow", "l.tnd", tnd, {}, "the sizes differ: ours 640x32, theirs 640x16"});
  }
  {
    // ESC[1;0;0;0t is a black foreground; the other renderer takes 0,0,0
    // for no colour at all and keeps the grey.
    cases.push_back({"PabloDrawBlack", "k.ans", Text("\x1b[47m\x1b[1;0;0;0tblack on grey"), {},
                     "11 cells differ: [1,1: ours 0/0/0, theirs 170/170/170] [1,2: ours 0/0/0, theirs "
                     "170/170/170] [1,3: ours 0/0/0, theirs 170/170/170] [1,4: ours 0/0/0, theirs "
                     "170/170/170] [1,5: ours 0/0/0, theirs 170/170/170] [1,7: ours 0/0/0, theirs "
                     "170/170/170]"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Differences, SceneFormatPixels, ::testing::ValuesIn(DifferenceCases()),
                         [](const ::testing::TestParamInfo<PixelCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace cellshow
