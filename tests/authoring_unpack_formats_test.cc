// unpack --format ans and txt: each picture goes out as the kind asked where
// that kind carries its cells, as the next kind where it does not (with a
// warning naming the picture and the reason), and the manifest packs back
// to the very bytes; a page the player exported with T comes back as a
// picture, cell for cell.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "authoring/pack.h"
#include "authoring/unpack.h"
#include "navigation/export.h"
#include "presentation/loader.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Whole rows of the cells (character, attribute) that `cell` gives for
// 0, 1, 2, ... `count` - 1; the last row filled up with blanks in the last
// cell's attribute.
template <typename Cell>
std::vector<uint8_t> Cells(int count, Cell&& cell) {
  std::vector<uint8_t> cells;
  for (int i = 0; i < count; ++i) {
    const auto [character, attribute] = cell(i);
    cells.push_back(character);
    cells.push_back(attribute);
  }
  const uint8_t last = cells.empty() ? 0x07 : cells.back();
  while (cells.size() % kRowBytes != 0) cells.insert(cells.end(), {0x20, last});
  return cells;
}

bool BlockedInAnsi(uint8_t c) {
  return c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0x1B;
}

using CellPair = std::pair<uint8_t, uint8_t>;

// Every character in every attribute.
std::vector<uint8_t> Everything() {
  return Cells(65536, [](int i) { return CellPair(i & 0xFF, i >> 8); });
}
// The same without the characters that readers of ANSI art act on.
std::vector<uint8_t> EverythingAnsiCarries() {
  std::vector<uint8_t> cells = Everything();
  for (size_t i = 0; i < cells.size(); i += 2) {
    if (BlockedInAnsi(cells[i])) cells[i] = 0xDB;
  }
  return cells;
}
// Characters 01h-FFh, each twice, in white on blue.
std::vector<uint8_t> TextInOneColour() {
  return Cells(510, [](int i) { return CellPair(1 + i % 255, 0x1F); });
}
// With 00h among them, in grey on black.
std::vector<uint8_t> TextWithNul() {
  return Cells(160, [](int i) { return CellPair(i % 2 == 0 ? 0x00 : 'a', 0x07); });
}
// Code page 437 bytes that also make UTF-8 ("é" as C3h A9h).
std::vector<uint8_t> LooksLikeUtf8() {
  return Cells(160, [](int i) { return CellPair(i % 2 == 0 ? 0xC3 : 0xA9, 0x4E); });
}
// A full row, then an empty one, all in the colours ANSI art starts with:
// readers differ on a bare line end between them.
std::vector<uint8_t> FullRowThenEmpty() {
  std::vector<uint8_t> cells = Cells(80, [](int i) { return CellPair('A' + i % 26, 0x07); });
  const std::vector<uint8_t> blank = BlankRows(1);
  cells.insert(cells.end(), blank.begin(), blank.end());
  cells.insert(cells.end(), cells.begin(), cells.begin() + kRowBytes);
  return cells;
}

struct Page {
  const char* name;
  std::vector<uint8_t> (*cells)();
};
const Page kPages[] = {
    {"everything", Everything},
    {"everything ANSI carries", EverythingAnsiCarries},
    {"text in one colour", TextInOneColour},
    {"text with 00h", TextWithNul},
    {"bytes that make UTF-8", LooksLikeUtf8},
    {"a full row, then an empty one", FullRowThenEmpty},
    {"no rows", [] { return std::vector<uint8_t>(); }},
};

// One menu with an item per page of kPages and a quit item; a frame and a
// background with attribute bit 7 in a presentation of bright backgrounds.
std::vector<uint8_t> Presentation() {
  DataFileBuilder b;
  b.config().SetBrightBack(1);
  b.config().SetWindowTop(2);
  b.config().SetTitle1Pos(2, 1);
  b.config().SetTitle2Pos(40, 1);
  b.SetFrame(b.AddPicture(Cells(2000, [](int i) { return CellPair(0xB1, 0x80 | (i % 128)); })));
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int number = b.AddMenu(menu);
  b.SetBackground(number, b.AddPicture(fixtures::Rows(25, 'k', 0xF0)));
  for (const Page& page : kPages) {
    ItemRecord item = fixtures::Item(ItemAction::kShowPage, 1, 1, page.name);
    item.SetFramed(1);
    b.SetPage(number, b.AddItem(number, item), b.AddPicture(page.cells()));
  }
  b.AddItem(number, fixtures::Item(ItemAction::kQuit, 1, 2, "Quit"));
  return b.Build();
}

struct FormatCase {
  PictureFormat format;
  // The file of each item's page, in the order of kPages, then of the frame
  // and the background.
  std::vector<std::string> files;
  std::vector<std::string> warnings;
};

TEST(UnpackFormats, EachPictureAsTheKindThatCarriesItAndBackToTheSameBytes) {
  const std::string blocked =
      " a character that ANSI art cannot carry (backspace, tab, line feed, carriage return, 1Ah "
      "or escape: readers act on them)";
  const std::string colours =
      "its cells differ in colour (attribute), and a .txt gives every cell the same one";
  const FormatCase cases[] = {
      {PictureFormat::kAns,
       {"menu-1-item-1.bin", "menu-1-item-2.ans", "menu-1-item-3.bin", "menu-1-item-4.ans",
        "menu-1-item-5.ans", "menu-1-item-6.ans", "menu-1-item-7.bin", "frame.ans",
        "menu-1-background.ans"},
       {"menu 1, item 1: 1536 cells hold" + blocked + "; written as menu-1-item-1.bin",
        "menu 1, item 3: 12 cells hold" + blocked + "; written as menu-1-item-3.bin",
        "menu 1, item 7: the picture has no rows, and ANSI art has some; written as "
        "menu-1-item-7.bin"}},
      {PictureFormat::kTxt,
       {"menu-1-item-1.bin", "menu-1-item-2.ans", "menu-1-item-3.txt", "menu-1-item-4.ans",
        "menu-1-item-5.txt", "menu-1-item-6.txt", "menu-1-item-7.txt", "frame.ans",
        "menu-1-background.txt"},
       {"the frame: " + colours + "; written as frame.ans",
        "menu 1, item 1: " + colours + "; written as menu-1-item-1.bin",
        "menu 1, item 1: 1536 cells hold" + blocked + "; written as menu-1-item-1.bin",
        "menu 1, item 2: " + colours + "; written as menu-1-item-2.ans",
        "menu 1, item 4: 80 cells hold character 00h, which a text file cannot carry; written "
        "as menu-1-item-4.ans"}},
  };
  ScratchDir dir;
  const std::vector<uint8_t> original = Presentation();
  WriteFile(dir / "SHOW.DAT", original);
  for (const FormatCase& c : cases) {
    const std::string out = c.format == PictureFormat::kAns ? "ans" : "txt";
    SCOPED_TRACE(out);
    const UnpackReport report = UnpackDataFile(dir / "SHOW.DAT", dir / out, c.format);
    EXPECT_EQ(report.round_trip, RoundTrip::kSameBytes);
    for (const std::string& note : report.round_trip_notes) ADD_FAILURE() << note;
    EXPECT_EQ(report.format_notes, c.warnings);
    for (const std::string& file : c.files) {
      EXPECT_TRUE(std::filesystem::exists(dir / out / file)) << file;
    }
    // Packed again without a word (but that the empty page has no rows): no
    // iCE warning, no wrap warning.
    const PackResult again = PackManifestFile(dir / out / kUnpackedManifestName);
    EXPECT_EQ(again.data_file.Bytes(), original);
    for (const std::string& warning : again.warnings) {
      if (warning.find("menu-1-item-7") == std::string::npos) ADD_FAILURE() << warning;
    }
  }
  // What the manifest says beside the file names.
  std::ifstream in(dir / "txt" / kUnpackedManifestName);
  const std::string manifest((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_NE(manifest.find("page = { file = \"menu-1-item-3.txt\", attribute = 0x1F }"),
            std::string::npos);
  EXPECT_NE(manifest.find("background = { file = \"menu-1-background.txt\", attribute = 0xF0 }"),
            std::string::npos);
  EXPECT_NE(manifest.find("page = { file = \"menu-1-item-5.txt\", attribute = 0x4E }"),
            std::string::npos);
  std::ifstream ans_in(dir / "ans" / kUnpackedManifestName);
  const std::string ans_manifest((std::istreambuf_iterator<char>(ans_in)),
                                 std::istreambuf_iterator<char>());
  EXPECT_NE(ans_manifest.find("page = { file = \"menu-1-item-5.ans\", encoding = \"cp437\" }"),
            std::string::npos);
  EXPECT_NE(ans_manifest.find("page = \"menu-1-item-2.ans\""), std::string::npos);
}

TEST(UnpackFormats, AnsiArtCarriesItsSauceRecord) {
  ScratchDir dir;
  WriteFile(dir / "SHOW.DAT", Presentation());
  UnpackDataFile(dir / "SHOW.DAT", dir / "ans", PictureFormat::kAns);
  const std::vector<uint8_t> frame = ReadFile(dir / "ans" / "frame.ans");
  ASSERT_GT(frame.size(), 129u);
  const std::vector<uint8_t> sauce(frame.end() - 128, frame.end());
  EXPECT_EQ(frame[frame.size() - 129], 0x1A);
  EXPECT_EQ(std::string(sauce.begin(), sauce.begin() + 7), "SAUCE00");
  EXPECT_EQ(sauce[94], 1);                    // character data
  EXPECT_EQ(sauce[95], 1);                    // ANSi
  EXPECT_EQ(sauce[96] | sauce[97] << 8, 80);  // columns
  EXPECT_EQ(sauce[98] | sauce[99] << 8, 25);  // rows
  EXPECT_EQ(sauce[105] & 0x01, 1);            // iCE colours: bit 7 is a bright background
}

// A page of as many rows as a picture may have, each short, so that every
// row of its ANSI art ends with a line break, the last one too: it is
// written as ANSI art, and read back, not put in a .bin instead.
TEST(UnpackFormats, APageOfTheMostRowsIsAnsiArt) {
  ScratchDir dir;
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int number = b.AddMenu(menu);
  std::vector<uint8_t> page = BlankRows(kMaxPictureRows);
  for (size_t at = 0; at < page.size(); at += kRowBytes) page[at] = 'x';
  b.SetPage(number, b.AddItem(number, fixtures::Item(ItemAction::kShowPage, 1, 1, "Long")),
            b.AddPicture(page));
  b.AddItem(number, fixtures::Item(ItemAction::kQuit, 1, 2, "Quit"));
  WriteFile(dir / "LONG.DAT", b.Build());
  const UnpackReport report = UnpackDataFile(dir / "LONG.DAT", dir / "ans", PictureFormat::kAns);
  EXPECT_EQ(report.round_trip, RoundTrip::kSameBytes);
  EXPECT_TRUE(report.format_notes.empty()) << ::testing::PrintToString(report.format_notes);
  EXPECT_TRUE(std::filesystem::exists(dir / "ans" / "menu-1-item-1.ans"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ans" / "menu-1-item-1.bin"));
}

// A page in white on blue that holds every byte, exported as the player's T
// key does (80 characters a line, CR LF), read as a picture again.
TEST(TextExport, ComesBackAsThePageItWas) {
  const std::vector<uint8_t> page = Cells(400, [](int i) { return CellPair(i % 256, 0x1F); });
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int number = b.AddMenu(menu);
  b.SetPage(number, b.AddItem(number, fixtures::Item(ItemAction::kShowPage, 1, 1, "Page")),
            b.AddPicture(page));
  testing::Harness h(b.Build());
  h.player.export_counter = 1;
  h.player.current_menu = 1;
  ReadNameTrailer(h.player);
  LoadPresentation(h.player);
  ExportText(h.player, h.player.Item(1, 1)->PageStart(), h.player.Item(1, 1)->PageEnd());
  ASSERT_TRUE(std::filesystem::exists(h.dir / "SHOW1.txt"));

  // As it is: its shape tells, and a warning says so.
  std::ofstream(h.dir / "plain.toml")
      << "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\n"
         "page = { file = \"SHOW1.txt\", attribute = 0x1F }\n";
  const PackResult guessed = PackManifestFile(h.dir / "plain.toml");
  EXPECT_EQ(guessed.model.menus[0].items[0].page.picture.Load(), page);
  ASSERT_EQ(guessed.warnings.size(), 1u);
  EXPECT_NE(guessed.warnings[0].find("has the shape of a page the player exported with T (80 "
                                     "characters a line, each ended by CR LF), so it was read as "
                                     "code page 437; give encoding = \"cp437\" to say so"),
            std::string::npos)
      << guessed.warnings[0];
  // Said in the manifest: no word.
  std::ofstream(h.dir / "show.toml")
      << "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\n"
         "page = { file = \"SHOW1.txt\", encoding = \"cp437\", attribute = 0x1F }\n";
  const PackResult packed = PackManifestFile(h.dir / "show.toml");
  EXPECT_EQ(packed.model.menus[0].items[0].page.picture.Load(), page);
  EXPECT_TRUE(packed.warnings.empty());
}

}  // namespace
}  // namespace cellshow
