// cellshow render, run as a user runs it: screens compared with the player's
// own frames, sizes and options as pixel facts, a tall page in bounded
// memory, and the PNG, HTML and ANSI outputs read back by programs nobody
// here wrote (Debian's chromium and ansilove) and by our own importer.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "bench/cell_fixtures.h"
#include "pixels/screen_picture.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/scripted_frontend.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"
#include "tests/support/png_image.h"
#include "tests/support/run_program.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif
#ifndef CELLSHOW_DEMO_DATA
#error "CELLSHOW_DEMO_DATA names the demo's data file"
#endif

namespace cellshow {
namespace {

using pixels::Picture;
using testing::Harness;
using testing::ProgramRun;
using testing::ReadPng;
using testing::ScratchDir;
using testing::WriteFile;

ProgramRun Render(std::vector<std::string> args) {
  args.insert(args.begin(), "render");
  return testing::RunProgram(CELLSHOW_TOOL_PATH, args);
}

// Renders and reads the PNG back; a failed run fails the test.
Picture RenderedPng(std::vector<std::string> args) {
  args.insert(args.end(), {"-o", "out.png", "--quiet"});
  const ProgramRun run = Render(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? ReadPng("out.png") : Picture{};
}

std::vector<uint8_t> DemoData() { return testing::ReadFile(CELLSHOW_DEMO_DATA); }

// The small presentation with the cursor left visible, so that its screens
// show the cursor too.
std::vector<uint8_t> SmallWithCursor() {
  std::vector<uint8_t> data = fixtures::SmallPresentation();
  data[fixtures::kConfig + 3] = 1;
  return data;
}

// ----------------------------------------------------------------------------
// Screens: the render of a menu or a window is the frame the player presents
// after the same keys, on the scripted front end, from its start.

struct ScreenCase {
  const char* name;
  bool demo;                     // the demo, else the small presentation
  std::vector<uint8_t> keys;     // for the whole player, from its start
  std::vector<std::string> args;
};

std::vector<ScreenCase> ScreenCases() {
  const uint8_t down = scan::kDown;
  return {
      // Enter leaves the intro; Down, Enter opens the gallery; Down.
      {"demo gallery, item 2", true,
       {key::kEnter, 0, down, key::kEnter, 0, down}, {"--menu", "2", "--item", "2"}},
      {"demo main menu", true, {key::kEnter}, {"--menu", "1"}},
      // The tour scrolls in, framed, after the main menu's fade.
      {"demo tour window", true, {key::kEnter, key::kEnter}, {"--page", "1.1", "--window"}},
      {"small, cursor on item 2", false, {key::kEnter, 0, down}, {"--menu", "1", "--item", "2"}},
      {"small framed page", false, {key::kEnter, key::kEnter}, {"--page", "1.1", "--window"}},
  };
}

TEST(RenderCommand, ScreensAreThePlayersFrames) {
  for (const ScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.name);
    Harness h(c.demo ? DemoData() : SmallWithCursor());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (c.keys[i] == 0) {
        h.frontend.Extended(c.keys[++i]);
      } else {
        h.frontend.Key(c.keys[i]);
      }
    }
    EXPECT_THROW(h.Play(), ScriptExhausted);
    const PcState& shown = h.pc.State();
    std::vector<std::string> args = {"SHOW.DAT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Picture rendered = RenderedPng(args);
    EXPECT_TRUE(rendered == pixels::RenderScreen(shown, 0)) << Harness::ScreenText(shown.text);
  }
}

// ----------------------------------------------------------------------------
// Sizes, scale, the 4:3 stretch, blinking and bright backgrounds.

TEST(RenderCommand, PictureSizes) {
  ScratchDir dir;
  WriteFile("screen.bin", fixtures::Rows(25));
  WriteFile("SHOW.DAT", fixtures::SmallPresentation());
  struct Case {
    std::vector<std::string> args;
    int width;
    int height;
  };
  const Case cases[] = {
      {{"screen.bin"}, 720, 400},
      {{"screen.bin", "--font-width", "8"}, 640, 400},
      {{"screen.bin", "--scale", "3"}, 2160, 1200},
      {{"screen.bin", "--aspect"}, 720, 540},
      {{"screen.bin", "--aspect", "--font-width", "8"}, 640, 480},
      {{"screen.bin", "--aspect", "--scale", "2"}, 1440, 1080},
      {{"SHOW.DAT", "--page", "1.1"}, 720, 32},  // every row of a 2-row page
      {{"SHOW.DAT", "--page", "1.1", "--aspect"}, 720, 44},  // 43.2 rows, the last in part
  };
  for (const Case& c : cases) {
    const Picture picture = RenderedPng(c.args);
    EXPECT_EQ(picture.width, c.width) << c.args.back();
    EXPECT_EQ(picture.height, c.height) << c.args.back();
  }
  // Scaling repeats each pixel: the scaled picture sampled back is the
  // picture.
  const Picture one = RenderedPng({"screen.bin"});
  const Picture three = RenderedPng({"screen.bin", "--scale", "3"});
  for (int y = 0; y < one.height; y += 7) {
    for (int x = 0; x < one.width; x += 5) {
      ASSERT_EQ(three.PixelAt(3 * x + 2, 3 * y + 1), one.PixelAt(x, y)) << x << "," << y;
    }
  }
}

// Each row of the stretched picture is the mean of the rows it covers, each
// weighted by how much of it is covered; checked against a reference that
// integrates in floating point.
TEST(RenderCommand, AspectStretchAveragesTheRowsItCovers) {
  ScratchDir dir;
  std::vector<uint8_t> stripes;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // Full blocks on alternating scan lines would be uniform; a glyph with
      // lines gives rows that differ within a cell.
      stripes.push_back(row % 2 == 0 ? 0xDB : 0xF0);
      stripes.push_back(static_cast<uint8_t>(row % 15 + 1));
    }
  }
  WriteFile("stripes.bin", stripes);
  const Picture flat = RenderedPng({"stripes.bin"});
  const Picture tall = RenderedPng({"stripes.bin", "--aspect"});
  ASSERT_EQ(tall.height, 540);
  const double ratio = 400.0 / 540.0;
  for (int y = 0; y < tall.height; ++y) {
    const double top = y * ratio;
    const double bottom = (y + 1) * ratio;
    for (int x = 0; x < tall.width; x += 97) {
      double sum[3] = {0, 0, 0};
      for (int source = static_cast<int>(top); source < bottom && source < 400; ++source) {
        const double weight = std::min<double>(source + 1, bottom) - std::max<double>(source, top);
        const Rgb p = flat.PixelAt(x, source);
        sum[0] += weight * p.red;
        sum[1] += weight * p.green;
        sum[2] += weight * p.blue;
      }
      const Rgb got = tall.PixelAt(x, y);
      EXPECT_NEAR(got.red, sum[0] / ratio, 1.0) << x << "," << y;
      EXPECT_NEAR(got.green, sum[1] / ratio, 1.0) << x << "," << y;
      EXPECT_NEAR(got.blue, sum[2] / ratio, 1.0) << x << "," << y;
    }
  }
}

TEST(RenderCommand, BlinkPhaseAndBrightBackgrounds) {
  ScratchDir dir;
  // A full block and a space, yellow on blue, attribute bit 7 set.
  std::vector<uint8_t> cells = fixtures::Rows(1);
  cells[0] = 0xDB;
  cells[1] = 0x9E;
  cells[2] = 0x20;
  cells[3] = 0x9E;
  WriteFile("blink.bin", cells);
  // The same cells as ANSI art whose SAUCE record asks for iCE colours.
  std::vector<uint8_t> ice = {0x1B, '[', '1', ';', '5', ';', '3', '3', ';', '4', '4', 'm', 0xDB, ' '};
  ice.push_back(0x1A);
  std::vector<uint8_t> sauce(kSauceBytes, ' ');
  std::copy_n("SAUCE00", 7, sauce.begin());
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[96] = 80;
  sauce[97] = 0;
  sauce[98] = 1;
  sauce[99] = 0;
  sauce[104] = 0;
  sauce[105] = 1;
  for (int i = 106; i < kSauceBytes; ++i) sauce[static_cast<size_t>(i)] = 0;
  ice.insert(ice.end(), sauce.begin(), sauce.end());
  WriteFile("ice.ans", ice);
  const Rgb yellow{0xFF, 0xFF, 0x55}, blue{0, 0, 0xAA}, bright_blue{0x55, 0x55, 0xFF};
  struct Case {
    std::vector<std::string> args;
    Rgb block;
    Rgb space;
  };
  const Case cases[] = {
      {{"blink.bin"}, yellow, blue},
      {{"blink.bin", "--blink", "on"}, yellow, blue},
      {{"blink.bin", "--blink", "off"}, blue, blue},
      {{"blink.bin", "--bright-background"}, yellow, bright_blue},
      {{"blink.bin", "--bright-background", "--blink", "off"}, yellow, bright_blue},
      {{"ice.ans"}, yellow, bright_blue},
  };
  for (const Case& c : cases) {
    const Picture picture = RenderedPng(c.args);
    ASSERT_EQ(picture.width, 720);
    EXPECT_EQ(picture.PixelAt(4, 8), c.block) << c.args.back();
    EXPECT_EQ(picture.PixelAt(9 + 4, 8), c.space) << c.args.back();
  }
}

// ----------------------------------------------------------------------------
// A tall page: every row, row by row, in memory far below its picture.

TEST(RenderCommand, TallPageInBoundedMemory) {
  ScratchDir dir;
#ifdef CELLSHOW_SANITIZED
  // The sanitizers slow the render tenfold and their shadow memory says nothing
  // of ours: a shorter page still checks every row streamed.
  constexpr int kRows = 500;
#else
  constexpr int kRows = 8000;  // 128,000 pixel rows; 276 MB as 24-bit pixels
#endif
  std::vector<uint8_t> page(static_cast<size_t>(kRows) * kRowBytes);
  std::mt19937 random(5);
  for (uint8_t& byte : page) byte = static_cast<uint8_t>(random());
  DataFileBuilder builder = fixtures::SmallBuilder();
  builder.SetPage(1, 1, builder.AddPicture(page));
  WriteFile("TALL.DAT", builder.Build());
  WriteFile("SHORT.DAT", fixtures::SmallPresentation());
  // The memory the program takes for a page of 2 rows, and above it for
  // 8,000: no more than a small fraction of the PNG written (14 MB).
  const ProgramRun short_run = Render({"SHORT.DAT", "--page", "1.1", "-o", "short.png"});
  ASSERT_EQ(short_run.status, 0) << short_run.err;
  const ProgramRun run = Render({"TALL.DAT", "--page", "1.1", "-o", "tall.png", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
#ifndef CELLSHOW_SANITIZED
  EXPECT_GT(short_run.max_rss_kb, 0);
  EXPECT_LT(run.max_rss_kb, short_run.max_rss_kb + 4 * 1024)
      << "peak memory of the render, beside " << short_run.max_rss_kb << " KB for 2 rows";
#endif

  testing::PngRows rows("tall.png");
  ASSERT_EQ(rows.width(), 720);
  ASSERT_EQ(rows.height(), kRows * 16);
  const pixels::TextColours colours = pixels::TextColoursOf(StandardVgaPalette());
  const pixels::CellStyle style{};
  Picture band;
  band.Resize(720, 16, pixels::PixelFormat::kRgb24);
  for (int row = 0; row < kRows; ++row) {
    pixels::DrawTextRow(std::span(page).subspan(static_cast<size_t>(row) * kRowBytes, kRowBytes),
                        colours, style, band.Row(0), band.Stride());
    for (int line = 0; line < 16; ++line) {
      const std::span<const uint8_t> got = rows.Next();
      ASSERT_TRUE(std::equal(got.begin(), got.end(), band.Row(line))) << "row " << row;
    }
  }
}

// ----------------------------------------------------------------------------
// HTML: in a real browser the page looks like the PNG, pixel for pixel; its
// text is the screen's text.

std::optional<std::filesystem::path> Chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (auto found = testing::FindOnPath(name)) return found;
  }
  return std::nullopt;
}

Picture BrowserScreenshot(const std::string& html, int width, int height) {
  const auto chromium = Chromium();
  if (!chromium) throw std::runtime_error("chromium is not installed (scripts/setup test)");
  std::vector<std::string> args = {
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--hide-scrollbars", "--force-device-scale-factor=1",
      "--user-data-dir=" + (std::filesystem::current_path() / "profile").string(),
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + (std::filesystem::current_path() / "shot.png").string(),
      "file://" + (std::filesystem::current_path() / html).string()};
  // Chromium refuses to start as root inside its sandbox.
  if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  const ProgramRun run = testing::RunProgram(*chromium, args);
  if (run.status != 0) throw std::runtime_error("chromium failed: " + run.err);
  return ReadPng("shot.png");
}

// The cells that differ, as "character/attribute" of the first few.
std::string DifferingCells(const Picture& a, const Picture& b, int cell_width) {
  if (a.width != b.width || a.height != b.height) return "the sizes differ";
  std::ostringstream out;
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.PixelAt(x, y) == b.PixelAt(x, y)) continue;
      if (differing++ < 5) {
        out << " cell " << (y / 16) * 80 + x / cell_width << " at " << x << "," << y;
      }
    }
  }
  return differing == 0 ? "" : std::to_string(differing) + " pixels differ:" + out.str();
}

TEST(RenderCommand, HtmlInABrowserLooksLikeThePng) {
  ScratchDir dir;
  WriteFile("cells.bin", bench::EveryCharacterInEveryAttribute());
  WriteFile("SHOW.DAT", DemoData());
  struct Case {
    std::vector<std::string> args;
    int width;
    int height;
    int cell_width;
  };
  const Case cases[] = {
      {{"cells.bin"}, 720, 820 * 16, 9},
      {{"cells.bin", "--bright-background", "--font-width", "8"}, 640, 820 * 16, 8},
      {{"SHOW.DAT", "--menu", "2", "--blink", "off", "--scale", "2"}, 1440, 800, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "page.html", "--quiet"});
    const ProgramRun run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture shot = BrowserScreenshot("page.html", c.width, c.height);
    const Picture png = RenderedPng(c.args);
    EXPECT_EQ(DifferingCells(shot, png, c.cell_width), "");
  }
}

// The text of the <pre>, tags dropped and entities read: what a browser
// gives when the page is copied.
std::string PreText(const std::string& html) {
  const size_t start = html.find("<pre>") + 5;
  const size_t end = html.find("</pre>");
  std::string text;
  bool in_tag = false;
  for (size_t i = start; i < end; ++i) {
    if (html[i] == '<') in_tag = true;
    if (!in_tag) text += html[i];
    if (html[i] == '>') in_tag = false;
  }
  for (const auto& [entity, character] :
       std::initializer_list<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

TEST(RenderCommand, HtmlTextIsTheScreensText) {
  ScratchDir dir;
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  WriteFile("cells.bin", cells);
  ASSERT_EQ(Render({"cells.bin", "-o", "page.html", "--quiet"}).status, 0);
  std::ifstream in("page.html");
  std::stringstream html;
  html << in.rdbuf();
  std::string want;
  for (size_t row = 0; row < cells.size() / kRowBytes; ++row) {
    std::string bytes;
    for (int column = 0; column < 80; ++column) bytes += static_cast<char>(cells[row * kRowBytes + column * 2]);
    std::string line = Cp437ToUtf8(bytes, Cp437Blanks::kOwnCharacters);
    // Byte 00h shows nothing and copies as a space.
    for (size_t at = line.find('\0'); at != std::string::npos; at = line.find('\0', at)) line[at] = ' ';
    want += line + "\n";
  }
  EXPECT_EQ(PreText(html.str()), want);
}

// ----------------------------------------------------------------------------
// ANSI art: read back by ansilove and by our own importer, the same cells
// (but for the six bytes ANSI cannot carry), with the SAUCE record's facts.

std::vector<uint8_t> Blanked(std::vector<uint8_t> cells) {
  for (size_t i = 0; i < cells.size(); i += 2) {
    switch (cells[i]) {
      case 0x08: case 0x09: case 0x0A: case 0x0D: case 0x1A: case 0x1B: cells[i] = 0x20; break;
      default: break;
    }
  }
  return cells;
}

TEST(RenderCommand, AnsiIsReadBackByAnsiloveAndByOurImporter) {
  ScratchDir dir;
  const std::vector<uint8_t> cells = bench::EveryCharacterInEveryAttribute();
  WriteFile("cells.bin", cells);
  WriteFile("blanked.bin", Blanked(cells));
  const auto ansilove = testing::FindOnPath("ansilove");
  ASSERT_TRUE(ansilove) << "ansilove is not installed (scripts/setup test)";
  for (const bool bright : {false, true}) {
    SCOPED_TRACE(bright ? "bright backgrounds" : "blink");
    std::vector<std::string> args = {"cells.bin", "-o", "cells.ans"};
    if (bright) args.push_back("--bright-background");
    const ProgramRun run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1536 cells hold 08h, 09h, 0Ah, 0Dh, 1Ah or 1Bh"), std::string::npos)
        << run.err;

    const std::vector<uint8_t> ans = testing::ReadFile("cells.ans");
    const SauceSplit split = SplitSauce(ans);
    ASSERT_TRUE(split.sauce);
    EXPECT_EQ(split.sauce->data_type, 1);
    EXPECT_EQ(split.sauce->file_type, 1);
    EXPECT_EQ(split.sauce->width, 80);
    EXPECT_EQ(split.sauce->height, 820);
    EXPECT_EQ(split.sauce->flags, bright ? 0x05 : 0x04);  // iCE; 9-pixel letter spacing
    EXPECT_EQ(split.sauce->font, "IBM VGA");
    EXPECT_EQ(ans.size(), split.data.size() + 1 + kSauceBytes);
    EXPECT_EQ(ReadInt32(ans.data() + ans.size() - kSauceBytes + 90),
              static_cast<int32_t>(split.data.size()));

    PictureOptions options;
    options.encoding = TextEncoding::kCp437;
    const DecodedPicture ours = DecodeAnsiPicture(ans, options);
    EXPECT_TRUE(ours.cells == Blanked(cells));
    EXPECT_EQ(ours.ice_colors, bright);

    std::vector<std::string> ansilove_args = {"-q", "-b", "9", "-c", "80"};
    if (bright) ansilove_args.push_back("-i");
    ansilove_args.insert(ansilove_args.end(), {"-o", "theirs.png", "cells.ans"});
    ASSERT_EQ(testing::RunProgram(*ansilove, ansilove_args).status, 0);
    std::vector<std::string> png_args = {"blanked.bin"};
    if (bright) png_args.push_back("--bright-background");
    EXPECT_EQ(DifferingCells(ReadPng("theirs.png"), RenderedPng(png_args), 9), "");
  }
}

// ----------------------------------------------------------------------------
// Where the output goes: standard output, through a link, from a bound
// program's data file.

TEST(RenderCommand, OutputToStandardOutputAndThroughALink) {
  ScratchDir dir;
  WriteFile("pic.bin", fixtures::Rows(3));
  ASSERT_EQ(Render({"pic.bin", "-o", "file.png", "--quiet"}).status, 0);
  const std::vector<uint8_t> png = testing::ReadFile("file.png");
  const ProgramRun piped = Render({"pic.bin", "-o", "-", "--format", "png"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == png);
  EXPECT_EQ(piped.err, "");

  // A link stays a link; the file it leads to gets the picture.
  std::filesystem::create_directory("shared");
  testing::WriteFile("shared/out.png", {1, 2, 3});
  std::filesystem::create_symlink("shared/out.png", "link.png");
  ASSERT_EQ(Render({"pic.bin", "-o", "link.png", "--quiet"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("link.png"));
  EXPECT_TRUE(testing::ReadFile("shared/out.png") == png);
}

// A presentation as cellshow play takes it: a data file, a bound program
// (the data file its trailer names, here) or a manifest packed in memory.
TEST(RenderCommand, PresentationsAsPlayTakesThem) {
  ScratchDir dir;
  WriteFile("SHOW.DAT", fixtures::SmallPresentation());
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 0, 0, 0, 0};
  const std::vector<uint8_t> trailer = testing::NameTrailer("SHOW.DAT");
  program.insert(program.end(), trailer.begin(), trailer.end());
  WriteFile("player", program);
  EXPECT_TRUE(RenderedPng({"player", "--menu", "1"}) == RenderedPng({"SHOW.DAT", "--menu", "1"}));
  // A data file in another folder, named by its path.
  std::filesystem::create_directory("sub");
  WriteFile("sub/SHOW.DAT", fixtures::SmallPresentation());
  for (const char* view : {"--menu", "--page"}) {
    const std::string which = std::string(view) == "--menu" ? "1" : "1.1";
    EXPECT_TRUE(RenderedPng({(dir.path() / "sub/SHOW.DAT").string(), view, which}) ==
                RenderedPng({"SHOW.DAT", view, which}))
        << view;
  }

  WriteFile("DEMO.DAT", DemoData());
  const std::string manifest = std::string(CELLSHOW_SOURCE_DIR) + "/demo/demo.toml";
  for (const std::vector<std::string>& view :
       {std::vector<std::string>{"--menu", "2", "--item", "2"},
        std::vector<std::string>{"--page", "1.1"}, std::vector<std::string>{"--page", "1.1", "--window"}}) {
    std::vector<std::string> from_manifest = {manifest};
    std::vector<std::string> from_data = {"DEMO.DAT"};
    from_manifest.insert(from_manifest.end(), view.begin(), view.end());
    from_data.insert(from_data.end(), view.begin(), view.end());
    EXPECT_TRUE(RenderedPng(from_manifest) == RenderedPng(from_data)) << view[0];
  }
}

// ----------------------------------------------------------------------------
// A picture's options, as view and the manifest take them; the messages name
// them as render takes them.

TEST(RenderCommand, PictureOptionsAsViewTakesThem) {
  ScratchDir dir;
  std::string terminal_art;
  for (int i = 0; i < 3; ++i) terminal_art += std::string(80, 'x') + "\x1B[0m\r\n";
  WriteFile("terminal.ans", std::vector<uint8_t>(terminal_art.begin(), terminal_art.end()));
  WriteFile("narrow.bin", std::vector<uint8_t>(320, 0x41));
  const std::string eighths = "ab\xE2\x96\x83\xE2\x96\x83";
  WriteFile("eighths.ans", std::vector<uint8_t>(eighths.begin(), eighths.end()));
  const std::string accent = "\xC3\xA9";
  WriteFile("accent.ans", std::vector<uint8_t>(accent.begin(), accent.end()));
  WriteFile("plain.txt", std::vector<uint8_t>{'h', 'i'});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string rows;     // the summary's end, when it renders
    std::string message;  // in standard error
    std::string ans;      // in out.ans, when rendered as ANSI art
  };
  const Case cases[] = {
      {"terminal art found so", {"terminal.ans", "-o", "out.png"}, 0, "3 rows\n",
       "read with --wrap deferred, which leaves no empty rows (--wrap immediate reads it as the "
       "scene's viewers would)", ""},
      {"the scene's rule asked for: its empty rows need no warning",
       {"terminal.ans", "-o", "out.png", "--wrap", "immediate"}, 0, "5 rows\n", "", ""},
      {"width of a .bin", {"narrow.bin", "-o", "out.png", "--width", "40"}, 0, "4 rows\n", "", ""},
      {"width not given", {"narrow.bin", "-o", "out.png"}, 0, "2 rows\n", "", ""},
      {"approximate", {"eighths.ans", "-o", "out.ans", "--approximate"}, 0, "1 row\n",
       "has 2 characters that code page 437 has no glyph for, drawn as the nearest glyph it has",
       "ab\xDC\xDC"},
      {"approximate not given", {"eighths.ans", "-o", "out.png"}, 1, "",
       "U+2583 has no code page 437 character; --approximate draws such characters as the "
       "nearest glyph it has", ""},
      {"encoding guessed", {"accent.ans", "-o", "out.ans"}, 0, "1 row\n", "", "\x82"},
      {"encoding given", {"accent.ans", "-o", "out.ans", "--encoding", "cp437"}, 0, "1 row\n",
       "", "\xC3\xA9"},
      // A flag the kind of picture does not take is refused, not ignored.
      {"width of a text picture", {"plain.txt", "-o", "out.png", "--width", "40"}, 1, "",
       "--width applies only to .ans, .bin, .adf, .pcb, .tnd and .avt pictures, not to "
       "'plain.txt'", ""},
      {"wrap of a .bin", {"narrow.bin", "-o", "out.png", "--wrap", "deferred"}, 1, "",
       "--wrap applies only to .ans and .pcb pictures", ""},
      {"approximate for a .bin", {"narrow.bin", "-o", "out.png", "--approximate"}, 1, "",
       "--approximate applies only to text and .ans pictures", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("out.ans");
    const ProgramRun run = Render(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_TRUE(run.out.ends_with(c.rows)) << run.out;
    }
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    }
    if (!c.ans.empty()) {
      const std::vector<uint8_t> out = testing::ReadFile("out.ans");
      const std::string text(out.begin(), out.end());
      EXPECT_NE(text.find(c.ans), std::string::npos) << text;
    }
  }
}

// The manifest's warnings carry their own place and "warning:"; render says
// its name before them, and the word once.
TEST(RenderCommand, AManifestsWarningsSayWarningOnce) {
  ScratchDir dir;
  std::string terminal_art;
  for (int i = 0; i < 3; ++i) terminal_art += std::string(80, 'x') + "\x1B[0m\r\n";
  WriteFile("page.ans", std::vector<uint8_t>(terminal_art.begin(), terminal_art.end()));
  const std::string manifest =
      "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\npage = \"page.ans\"\n"
      "[[menu.item]]\ncolumn = 1\nrow = 2\naction = \"quit\"\n";
  WriteFile("show.toml", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  const ProgramRun run = Render({"show.toml", "--page", "1.1", "-o", "out.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.err.empty());
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("cellshow render: show.toml:6:8: warning: ")) << line;
    size_t count = 0;
    for (size_t at = line.find("warning"); at != std::string::npos;
         at = line.find("warning", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1u) << line;
  }
}

// ----------------------------------------------------------------------------
// Wrong input: one clear line, a status, and no file left behind.

TEST(RenderCommand, BadInputGivesOneClearLineAndNoFile) {
  ScratchDir dir;
  WriteFile("SHOW.DAT", fixtures::SmallPresentation());
  WriteFile("SHORT.DAT", std::vector<uint8_t>(100, 0));
  std::vector<uint8_t> past_end = fixtures::SmallPresentation();
  fixtures::Put32(past_end, fixtures::Menu1Item(1) + 4, 10'000'000);
  WriteFile("PAST.DAT", past_end);
  WriteFile("pic.bin", fixtures::Rows(2));
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 0, 0, 0, 0};
  const std::vector<uint8_t> trailer = testing::NameTrailer("SHOW.DAT");
  program.insert(program.end(), trailer.begin(), trailer.end());
  WriteFile("player", program);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error_start;
  };
  const Case cases[] = {
      {{"SHOW.DAT", "-o", "out.png"}, 1,
       "cellshow render: cannot tell what kind of picture 'SHOW.DAT' is from its name"},
      {{"nope.bin", "-o", "out.png"}, 1,
       "cellshow render: cannot open 'nope.bin': No such file or directory"},
      {{"pic.bin", "-o", "out.txt"}, 1,
       "cellshow render: cannot tell the format from the name 'out.txt'"},
      {{"pic.bin", "-o", "pic.bin", "--format", "png"}, 1,
       "cellshow render: the output 'pic.bin' is the input itself"},
      {{"pic.bin", "-o", "nodir/out.png"}, 1,
       "cellshow render: cannot create a file beside 'nodir/out.png'"},
      {{"pic.bin", "-o", "out.ans", "--scale", "2"}, 1,
       "cellshow render: --scale and --aspect are for PNG and HTML"},
      {{"SHOW.DAT", "--menu", "9", "-o", "out.png"}, 1,
       "cellshow render: there is no menu 9: the file has 2 menus"},
      {{"SHOW.DAT", "--menu", "1", "--item", "4", "-o", "out.png"}, 1,
       "cellshow render: menu 1 has no item 4: it has 3 items"},
      {{"SHOW.DAT", "--page", "1.2", "-o", "out.png"}, 1,
       "cellshow render: menu 1, item 2 opens a menu; --page needs an item that shows a page"},
      {{"SHOW.DAT", "--page", "one", "-o", "out.png"}, 1,
       "cellshow render: --page takes MENU.ITEM, such as 2.3"},
      {{"PAST.DAT", "--page", "1.1", "-o", "out.png"}, 1,
       "cellshow render: the page of menu 1, item 1 (byte offsets"},
      {{"SHORT.DAT", "--menu", "1", "-o", "out.png"}, 1,
       "cellshow render: 'SHORT.DAT' is not a data file: it ends (at byte offset 100) inside the "
       "settings"},
      {{"SHOW.DAT", "--item", "2", "-o", "out.png"}, 2, "cellshow render: --item requires --menu"},
      {{"SHOW.DAT", "--window", "-o", "out.png"}, 2, "cellshow render: --window requires --page"},
      {{"pic.bin", "--scale", "9", "-o", "out.png"}, 2, "cellshow render: --scale: Value 9 not in range"},
      {{"pic.bin", "--font-width", "7", "-o", "out.png"}, 2, "cellshow render: --font-width: "},
      {{"pic.bin"}, 2, "cellshow render: --output is required"},
      {{"pic.bin", "-o", "-"}, 1, "cellshow render: with -o - (standard output) give the format"},
      {{"player", "--menu", "1", "-o", "SHOW.DAT", "--format", "png"}, 1,
       "cellshow render: the output 'SHOW.DAT' is the data file itself"},
      {{"SHOW.DAT", "--page", "1.1", "--wrap", "deferred", "-o", "out.png"}, 1,
       "cellshow render: --encoding, --wrap, --width and --approximate are for a picture file; "
       "a presentation's pictures take them in the manifest"},
      {{"pic.bin", "--wrap", "later", "-o", "out.png"}, 2, "cellshow render: --wrap: "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Render(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.back() << ": " << run.err;
    EXPECT_EQ(run.err.substr(0, c.error_start.size()), c.error_start) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char* name : {"out.png", "out.txt", "out.ans"}) {
      EXPECT_FALSE(std::filesystem::exists(name)) << name << " after " << run.err;
    }
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(testing::ReadFile("pic.bin"), fixtures::Rows(2));
  EXPECT_EQ(testing::ReadFile("SHOW.DAT"), fixtures::SmallPresentation());
}

}  // namespace
}  // namespace cellshow
