// The browser front end's parts that need no browser: its keys, its
// downloads, and the page cellshow web writes around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/render/web_page.h"
#include "frontends/web/browser_keys.h"
#include "frontends/web/download_file_system.h"
#include "frontends/web/screen_text.h"
#include "platform/file_layer.h"
#include "platform/keys.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/text_screens.h"

namespace cellshow::web {
namespace {

// Table test: each row is the key and code strings of a browser event plus the held modifiers,
// with the PC bytes wanted from them. A default PcKeyBytes{} means the event gives the player
// nothing, as for a bare Shift, a dead key or text that is not valid UTF-8.
TEST(WebKeysTest, KeyboardEventsAsPcKeys) {
  const BrowserModifiers none;
  const BrowserModifiers shift{true, false, false, false};
  const BrowserModifiers ctrl{false, true, false, false};
  const BrowserModifiers alt{false, false, true, false};
  // AltGr arrives as Ctrl and Alt held together. The "@" row therefore wants the plain character,
  // although Ctrl alone turns "a" into 1 and Alt alone turns the KeyA position into an extended
  // code.
  const BrowserModifiers alt_gr{false, true, true, false};
  const BrowserModifiers meta{false, false, false, true};
  const struct {
    const char* key;
    const char* code;
    BrowserModifiers held;
    PcKeyBytes bytes;
  } cases[] = {
      {"Enter", "Enter", none, PcKeyBytes::Character(key::kEnter)},
      {"Enter", "NumpadEnter", none, PcKeyBytes::Character(key::kEnter)},
      {"Escape", "Escape", none, PcKeyBytes::Character(key::kEsc)},
      {"ArrowDown", "ArrowDown", none, PcKeyBytes::Extended(scan::kDown)},
      {"ArrowUp", "Numpad8", none, PcKeyBytes::Extended(scan::kUp)},
      {"PageDown", "PageDown", none, PcKeyBytes::Extended(scan::kPgDn)},
      {"Home", "Home", none, PcKeyBytes::Extended(scan::kHome)},
      {"End", "End", none, PcKeyBytes::Extended(scan::kEnd)},
      {"F10", "F10", none, PcKeyBytes::Extended(scan::kF10)},
      {"b", "KeyB", none, PcKeyBytes::Character('b')},
      {"T", "KeyT", shift, PcKeyBytes::Character('T')},
      {" ", "Space", none, PcKeyBytes::Character(' ')},
      {"\xC3\xA9", "Digit2", none, PcKeyBytes::Character(0x82)},  // é on a French keyboard
      {"\xE2\x82\xAC", "KeyE", alt_gr, PcKeyBytes{}},             // € has no glyph
      {"@", "Digit0", alt_gr, PcKeyBytes::Character('@')},
      {"c", "KeyC", ctrl, PcKeyBytes::CtrlBreak()},
      {"Pause", "Pause", ctrl, PcKeyBytes::CtrlBreak()},
      {"Cancel", "Pause", ctrl, PcKeyBytes::CtrlBreak()},
      {"a", "KeyA", ctrl, PcKeyBytes::Character(1)},
      {"q", "KeyA", alt, PcKeyBytes::Extended(0x1E)},  // Alt goes by the key's place
      {"ArrowLeft", "ArrowLeft", meta, PcKeyBytes{}},  // the browser's own
      {"Shift", "ShiftLeft", shift, PcKeyBytes{}},
      {"Dead", "BracketLeft", none, PcKeyBytes{}},
      {"", "", none, PcKeyBytes{}},
      {"\xFF", "", none, PcKeyBytes{}},              // not UTF-8
      {"\xC1\x81", "KeyA", none, PcKeyBytes{}},      // A in an overlong form
      {"\xE0\x81\x81", "KeyA", none, PcKeyBytes{}},  // and in three bytes
      {"\xED\xA0\x80", "", none, PcKeyBytes{}},      // a surrogate
  };
  for (const auto& c : cases) {
    // Names the table row in a failure message, since both checks below share their lines among
    // all rows.
    SCOPED_TRACE(std::string(c.key) + " / " + c.code);
    EXPECT_EQ(PcKeyOfBrowserKey(c.key, c.code, c.held), c.bytes);
    // Packing must lose nothing, the empty result included: "no key" has to come back as "no key"
    // and not as a character with code 0.
    EXPECT_EQ(UnpackKeyBytes(PackKeyBytes(c.bytes)), c.bytes);
  }
  // Alt+Enter belongs to the page, while Enter alone must stay a key for the player, as the
  // table's first row wants.
  EXPECT_TRUE(IsFullScreenToggle("Enter", alt));
  EXPECT_FALSE(IsFullScreenToggle("Enter", none));
}

// The callback stands in for the browser's download and records each name with its bytes, so the
// size of the list shows when a file was handed on and how often.
TEST(WebDownloadsTest, ClosedExportsAreHandedOnWholeAndTheirNamesStayTaken) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> delivered;
  DownloadFileSystem files([&](const std::string& name, const std::vector<uint8_t>& bytes) {
    delivered.emplace_back(name, bytes);
  });
  // Puts the show's data in place without creating it through the layer. Neither this nor the open
  // and close that follow may reach the callback.
  files.Put("SHOW.DAT", {1, 2, 3});
  FileLayer layer(files);
  File data;
  layer.OpenExisting(data, "SHOW.DAT");
  ASSERT_EQ(layer.TakeIoResult(), IoCode::kOk);
  layer.Close(data);
  EXPECT_TRUE(delivered.empty());  // a file read is no download

  File out;
  layer.Create(out, "SHOW1.bin");
  ASSERT_EQ(layer.TakeIoResult(), IoCode::kOk);
  // Three bytes written in two pieces, 2 then 1. Closing must deliver one file of all three in
  // order, with the control byte 7 unchanged.
  const uint8_t row[3] = {'A', 7, 'B'};
  layer.Write(out, row, 2);
  layer.Write(out, row + 2, 1);
  EXPECT_TRUE(delivered.empty());  // not before it is closed
  layer.Close(out);
  // An assertion and not an expectation, because the next lines index the first entry.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].first, "SHOW1.bin");
  EXPECT_EQ(delivered[0].second, (std::vector<uint8_t>{'A', 7, 'B'}));
  // A handle of 0 or more is success and a negative one is failure. After delivery the export can
  // still be read back, and creating the same name anew is refused, so a later export cannot take
  // it over.
  EXPECT_EQ(files.OpenRead("SHOW1.bin") >= 0, true);
  EXPECT_LT(files.CreateNew("SHOW1.bin"), 0);
}

// A screen of blanks in `attr`, with `text` written at 0-based (row, column).
TextScreen Screen(uint8_t attr) { return testing::BlankScreen(attr); }

// Each byte of the text fills one cell, as a PC character code and not as UTF-8. Writing over
// cells already filled replaces both character and attribute, which the tests use to move a bar.
void Write(TextScreen& screen, int row, int column, const std::string& text, uint8_t attr) {
  testing::WriteCells(screen, row, column, text, attr);
}

// PC text attributes hold the background in the high digit and the foreground in the low one.
// Background and label share the blue 1 and differ in foreground; the bar differs in both.
constexpr uint8_t kBack = 0x17;
constexpr uint8_t kLabel = 0x1F;
constexpr uint8_t kBar = 0x4E;

// A menu of `labels` rows from row 5, column 10, `selected` (0-based) in the bar.
TextScreen Menu(int labels, int selected) {
  // Rows and columns without a label keep the kBack attribute, so label and bar cells are the only
  // others on the screen.
  TextScreen screen = Screen(kBack);
  for (int i = 0; i < labels; ++i) {
    const uint8_t attr = i == selected ? kBar : kLabel;
    // "Item 1" and four blanks make ten cells, columns 10 to 19, so a bar's end column is 20. That
    // width holds for up to nine labels; a two-digit number would add a cell.
    Write(screen, 5 + i, 10, "Item " + std::to_string(i + 1) + "    ", attr);
  }
  return screen;
}

TEST(WebScreenTextTest, RowsReadAsTheirGlyphsWithoutTrailingBlanks) {
  TextScreen screen = Screen(0x07);
  Write(screen, 0, 0, "\xC9\xCD\xBB Hi", 0x07);
  // The length is given because the string starts with a zero byte, which would otherwise end it.
  // Both codes show as blanks, so the expected row 0 stops after "Hi".
  Write(screen, 0, 10, std::string("\0\xFF", 2), 0x07);
  // Fills the last two cells of the last row, columns 78 and 79. The 78 blanks before them must
  // stay: only blanks at the end of a row are dropped.
  Write(screen, 24, 78, "\x01z", 0x07);
  const auto rows = ScreenRows(screen);
  EXPECT_EQ(rows[0], "\u2554\u2550\u2557 Hi");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[24], std::string(78, ' ') + "\u263Az");
}

// Pairs of screens before and after a change. In Menu(3, ...) the bar's attribute covers 10 cells
// and the label's 20, so the bar is the rarer one and its row can be told. With two labels it is
// 10 against 10, and no highlight may be reported.
TEST(WebScreenTextTest, TheHighlightIsTheRowThatTookARareAttribute) {
  TextScreen bar_on_background = Menu(3, 0);
  // Ten more cells in the bar's attribute bring it to 20, level with the two plain labels. The
  // move from row 5 to row 6 is then as ambiguous as with two labels.
  Write(bar_on_background, 20, 10, "          ", kBar);  // the bar's colour in a picture too
  TextScreen moved_on_background = bar_on_background;
  Write(moved_on_background, 5, 10, "Item 1    ", kLabel);
  Write(moved_on_background, 6, 10, "Item 2    ", kBar);
  TextScreen recoloured = Menu(3, 0);
  // Two single cells in two rows take two different new attributes, so neither row can be picked
  // as the place the bar went to.
  Write(recoloured, 12, 0, "x", 0x31);
  Write(recoloured, 13, 0, "y", 0x32);
  TextScreen scrolled = Screen(kBack);
  // Fills every row, so the change is a whole new screen and not a bar moving within one.
  for (int row = 0; row < kScreenRows; ++row) {
    Write(scrolled, row, 0, "line " + std::to_string(row), kLabel);
  }
  // The wanted highlight is row, first column and the column after the last. Menus start at row 5,
  // so the second item in the bar gives {6, 10, 20}; {} means that no highlight is found.
  const struct {
    const char* what;
    TextScreen before;
    TextScreen after;
    Highlight want;
  } cases[] = {
      {"down one", Menu(3, 0), Menu(3, 1), {6, 10, 20}},
      {"up one", Menu(3, 2), Menu(3, 1), {6, 10, 20}},
      {"wrap to the top", Menu(4, 3), Menu(4, 0), {5, 10, 20}},
      {"two labels only: nothing tells the bar from the label", Menu(2, 0), Menu(2, 1), {}},
      {"the bar's colour as common in the picture", bar_on_background, moved_on_background, {}},
      {"two rows changed colour, neither the common one", Menu(3, 0), recoloured, {}},
      {"a new picture", Menu(3, 0), scrolled, {}},
      {"nothing changed", Menu(3, 1), Menu(3, 1), {}},
  };
  for (const auto& c : cases) {
    const Highlight got = FindHighlight(c.before, c.after);
    EXPECT_EQ(got, c.want) << c.what << ": row " << got.row << " [" << got.first_column << ", "
                           << got.end_column << ")";
  }
}

// The watch keeps the last screen between calls, so the order of the updates matters: first
// screen, same screen again, then a moved bar.
TEST(WebScreenTextTest, TheWatchSpeaksOnlyWhenTheScreenChanged) {
  ScreenTextWatch watch;
  const auto first = watch.Update(Menu(3, 0));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->rows[5], "          Item 1");
  // The first screen is reported as text, but there is no earlier one to compare it with and so no
  // highlight.
  EXPECT_EQ(first->highlight.row, kNoRow);
  EXPECT_FALSE(watch.Update(Menu(3, 0)).has_value());
  const auto moved = watch.Update(Menu(3, 2));
  ASSERT_TRUE(moved.has_value());
  // The bar jumps from the first item to the third, past the second: row 5 + 2 = 7. The unchanged
  // update before it must not have disturbed the remembered screen.
  EXPECT_EQ(moved->highlight, (Highlight{7, 10, 20}));
  const std::string joined = JoinedRows(*moved);
  // Rows 0 to 4 are blank and give five newlines; row 5 adds ten blanks, six letters and its
  // newline, 22 characters in all.
  EXPECT_EQ(joined.substr(0, 22), "\n\n\n\n\n          Item 1\n");
  // One newline fewer than there are rows: they separate the rows and none follows the last.
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), kScreenRows - 1);
}

}  // namespace
}  // namespace cellshow::web

namespace cellshow {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// One, two and three input bytes cover both lengths of padding and none.
TEST(WebPageTest, Base64AndEscaping) {
  EXPECT_EQ(Base64({}), "");
  EXPECT_EQ(Base64({'M'}), "TQ==");
  EXPECT_EQ(Base64({'M', 'a'}), "TWE=");
  EXPECT_EQ(Base64({'M', 'a', 'n'}), "TWFu");
  // Four bytes make one full group and one padded group. The zero byte must be encoded like the
  // others and not end the input, and 0xFF brings in the "/" of the alphabet.
  EXPECT_EQ(Base64({0xFF, 0xFE, 0x00, 0x3E}), "//4APg==");
  // The ampersands of the replacements must not be escaped again: "<" becomes "&lt;" and not
  // "&amp;lt;".
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

TEST(WebPageTest, DataFileNamesArePercentEncodedAsOnePathSegment) {
  // Letters, digits and "-", "_", ".", "~" stay as they are; other bytes become "%" and two
  // capital hex digits. A "#" or "?" left alone would cut the address short, a "/" would make two
  // segments, and the two UTF-8 bytes of "é" are encoded one by one.
  const std::pair<std::string, std::string> cases[] = {
      {"SHOW.DAT", "SHOW.DAT"},
      {"a-b_c~d.e", "a-b_c~d.e"},
      {"my show.dat", "my%20show.dat"},
      {"a#1?x=2.dat", "a%231%3Fx%3D2.dat"},
      {"100%.dat", "100%25.dat"},
      {"it's \"it\"&<>.dat", "it%27s%20%22it%22%26%3C%3E.dat"},
      {"sub/x.dat", "sub%2Fx.dat"},
      {"caf\xC3\xA9.dat", "caf%C3%A9.dat"},
  };
  for (const auto& [name, segment] : cases) {
    EXPECT_EQ(UrlPathSegment(name), segment) << name;
    const std::string page = Text(FolderPage({"T", name, ""}));
    // The encoded name goes into attributes and into a script string alike. Quotes, "&" and "<"
    // are already percent-encoded in it, so it fits each place without more escaping.
    EXPECT_NE(page.find("<cellshow-player src=\"" + segment + "\" autofocus whole-page"),
              std::string::npos)
        << page;
    // The crossorigin attribute lets the browser use the preload for the fetch() in the script;
    // without it the two requests would not match and the file would be loaded twice.
    EXPECT_NE(page.find("<link rel=\"preload\" href=\"" + segment + "\" as=\"fetch\" crossorigin>"),
              std::string::npos)
        << page;
    // The early read in the head asks for the same address as the element.
    EXPECT_NE(page.find("window.cellshowPlayerData = fetch(\"" + segment + "\")"), std::string::npos)
        << page;
  }
}

TEST(WebPageTest, FolderPageNamesItsFilesAndItsPreview) {
  const std::string page = Text(FolderPage({"Show <1>", "SHOW.DAT", ""}));
  EXPECT_NE(page.find("<title>Show &lt;1&gt;</title>"), std::string::npos);
  // The page's player takes the page's keys and shows the preview until it draws.
  EXPECT_NE(page.find("<cellshow-player src=\"SHOW.DAT\" autofocus whole-page "
                      "label=\"Show &lt;1&gt;\"><img src=\"preview.png\" alt=\"Show &lt;1&gt;\" width=\"720\" height=\"400\">"
                      "</cellshow-player>"),
            std::string::npos);
  EXPECT_NE(page.find("<script src=\"cellshow-player.js\"></script>"), std::string::npos);
  // The module is compiled as it arrives and the data file read, from the
  // head, before the script runs.
  const size_t compile = page.find(
      "<script>window.cellshowPlayerWasm = WebAssembly.compileStreaming("
      "fetch(\"cellshow-player.wasm\")).catch(() => null);\n"
      "window.cellshowPlayerData = fetch(\"SHOW.DAT\").then((r) => r.ok ? "
      "r.arrayBuffer().then((bytes) => ({url: r.url, bytes})) : null).catch(() => null);</script>");
  // The searched text also fixes what happens on failure: each promise ends in null instead of a
  // rejection. The data is kept with the address it was read from.
  ASSERT_NE(compile, std::string::npos) << page;
  EXPECT_LT(compile, page.find("</head>"));
  // With no address given, the preview's name stays relative.
  EXPECT_NE(page.find("<meta property=\"og:image\" content=\"preview.png\">"), std::string::npos);
  const std::string served = Text(FolderPage({"Show", "SHOW.DAT", "https://example.org/show/index.html"}));
  EXPECT_NE(served.find("content=\"https://example.org/show/preview.png\""), std::string::npos);
  // An address that ends in a page name has that name replaced by the preview's; one that ends in
  // the folder has the preview's name added after a slash. Both must give the same picture
  // address.
  const std::string folder = Text(FolderPage({"Show", "SHOW.DAT", "https://example.org/show"}));
  EXPECT_NE(folder.find("content=\"https://example.org/show/preview.png\""), std::string::npos);
}

TEST(WebPageTest, SingleFilePageInlinesEverythingAndKeepsItsScriptsClosed) {
  // The script is a="</script>", whose string would end an inline script element early. The page
  // must hold it as <\/script>, which JavaScript reads as the same string.
  const std::vector<uint8_t> script = {'a', '=', '"', '<', '/', 's', 'c', 'r', 'i', 'p', 't', '>', '"'};
  const std::string page =
      Text(SingleFilePage({"T", "A.DAT", ""}, script, {0, 1, 2}, {'D', 'A', 'T'}, {0x89, 'P'}));
  // The module's bytes 0, 1, 2 encode to AAEC, the data's "DAT" to REFU, and the preview's 0x89
  // and "P" to iVA=, so each holder can be told by its content.
  EXPECT_NE(page.find("id=\"cellshow-wasm\">AAEC</script>"), std::string::npos);
  EXPECT_NE(page.find("id=\"cellshow-data\">REFU</script>"), std::string::npos);
  EXPECT_NE(page.find("<cellshow-player data=\"cellshow-data\" name=\"A.DAT\" autofocus whole-page "
                      "label=\"T\"><img src=\"data:image/png;base64,iVA=\""),
            std::string::npos);
  EXPECT_NE(page.find("content=\"data:image/png;base64,iVA=\""), std::string::npos);
  EXPECT_NE(page.find("a=\"<\\/script>\""), std::string::npos);
  // The data holders come before the script that reads them.
  EXPECT_LT(page.find("cellshow-data\">"), page.find("a=\""));
}

// cellshow web itself, with stand-ins for the web player's two files (the
// browser tests play the real ones).
TEST(WebCommandTest, WritesTheFolderOrOneFileAndSaysWhatIsMissing) {
  // The programs run below are given relative names and their results are read back under this
  // directory, so the data file and the player folder must be in it before the first run.
  testing::ScratchDir dir;
  testing::WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
  std::filesystem::create_directory(dir / "player");
  testing::WriteFile(dir / "player" / kWebPlayerScript, {'/', '/', 'j', 's'});
  // Four bytes are enough, because the test compares the copy in the site folder with them and
  // does not run the module.
  testing::WriteFile(dir / "player" / kWebPlayerWasm, {0, 'a', 's', 'm'});
  const std::string tool = CELLSHOW_TOOL_PATH;

  // A player directory that does not exist must give status 1 and a message on the error stream.
  const auto missing = testing::RunProgram(
      tool, {"web", "SHOW.DAT", "-o", "site", "--player-dir", (dir / "nowhere").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("the web player is not built"), std::string::npos) << missing.err;

  const auto folder = testing::RunProgram(
      tool, {"web", "SHOW.DAT", "-o", "site", "--title", "A <show>", "--player-dir", "player"});
  ASSERT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(testing::ReadFile(dir / "site" / "SHOW.DAT"), fixtures::SmallPresentation());
  EXPECT_EQ(testing::ReadFile(dir / "site" / kWebPlayerWasm), (std::vector<uint8_t>{0, 'a', 's', 'm'}));
  const std::vector<uint8_t> preview = testing::ReadFile(dir / "site" / kWebPreviewName);
  // A PNG file starts with an eight-byte signature whose second to fourth bytes are the letters
  // "PNG". The size is asserted first so that the range taken from the vector exists.
  ASSERT_GT(preview.size(), 8u);
  EXPECT_EQ(std::string(preview.begin() + 1, preview.begin() + 4), "PNG");
  const std::vector<uint8_t> html = testing::ReadFile(dir / "site" / "index.html");
  EXPECT_NE(std::string(html.begin(), html.end()).find("<title>A &lt;show&gt;</title>"),
            std::string::npos);

  // The test does not create the folder "one", so the tool has to make the output's parent itself.
  const auto single = testing::RunProgram(
      tool, {"web", "SHOW.DAT", "--single-file", "-o", "one/show.html", "--player-dir", "player"});
  ASSERT_EQ(single.status, 0) << single.err;
  const std::vector<uint8_t> one = testing::ReadFile(dir / "one" / "show.html");
  const std::string page(one.begin(), one.end());
  // The whole presentation must be in the page as one Base64 run, and no data file may be left
  // beside it.
  EXPECT_NE(page.find(Base64(fixtures::SmallPresentation())), std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "one" / "SHOW.DAT"));
}

}  // namespace
}  // namespace cellshow
