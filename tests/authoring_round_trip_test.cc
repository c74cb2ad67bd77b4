// Round trips: pack, unpack and pack again gives the same bytes; a file made
// by hand unpacks into a manifest that packs into a file that plays the same.

#include <gtest/gtest.h>

#include <fstream>

#include "authoring/base/tool_error.h"
#include "authoring/datafile/data_file_builder.h"
#include "authoring/manifest/presentation_model.h"
#include "authoring/pack.h"
#include "authoring/unpack.h"
#include "platform/keys.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Two steps up from this file is the root that holds demo. If the compiler is given a relative
// path, this is relative too and holds only for a test run from the build's own starting
// directory.
const std::filesystem::path kSourceDir = std::filesystem::path(__FILE__).parent_path().parent_path();

// Binary mode keeps the line ends as given, which matters for art.ans with its carriage returns.
// The stream is a temporary, so the file is flushed and closed before the function returns.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Packs the manifest that unpack wrote.
std::vector<uint8_t> Repack(const std::filesystem::path& directory) {
  // Goes by the manifest on disk, so a value that unpack failed to write down cannot slip through
  // from memory.
  return PackManifestFile(directory / kUnpackedManifestName).data_file.Bytes();
}

TEST(RoundTrip, TheDemoPacksBackByteForByte) {
  ScratchDir dir;
  const std::vector<uint8_t> packed =
      PackManifestFile(kSourceDir / "demo" / "demo.toml").data_file.Bytes();
  WriteFile(dir / "DEMO.DAT", packed);
  const UnpackReport report = UnpackDataFile(dir / "DEMO.DAT", dir / "unpacked");
  EXPECT_EQ(report.round_trip, RoundTrip::kSameBytes);
  EXPECT_TRUE(report.notes.empty());
  EXPECT_EQ(report.findings, 0u);
  // Checks the report's verdict independently: the manifest is packed once more and the bytes are
  // compared here.
  EXPECT_EQ(Repack(dir / "unpacked"), packed);
}

// Everything a manifest can set, in one presentation.
void WriteRichManifest(const ScratchDir& dir) {
  // A row is 160 bytes, so the frame is exactly one screen of 4000, the background is shorter and
  // the page runs on to 6400.
  WriteFile(dir / "frame.bin", fixtures::Rows(25, 'F', 0x1F));
  WriteFile(dir / "bg.bin", fixtures::Rows(20, 'B', 0x17));
  WriteFile(dir / "page.bin", fixtures::Rows(40, 'p', 0x0A));
  WriteText(dir / "notes.txt", "Notes \u2500\u2500 with \u263a\nsecond line\n");
  WriteText(dir / "art.ans", "\x1b[1;33;44mArt\x1b[0m\r\n\x1b[5;31mblink\x1b[3C!\x1b[2;70Hx");
  // Escapes are read twice, by C++ and then as TOML: the bar's empty part reaches the file as
  // three backslashes and a quote, and the manifest reader makes of it one backslash and one
  // quote. Several values sit at an edge, such as column 80, which is the last one allowed, and
  // the menu with no items at the end.
  WriteText(dir / "show.toml",
            "[settings]\nidle_release = true\nbright_background = true\nwrap_around = true\n"
            "cursor_visible = true\nfade_delay_ms = 255\nscroll_delay_ms = 1\n"
            "[frame]\npicture = \"frame.bin\"\nwindow_top = 24\ntitle1 = { column = 80, row = 25 }\n"
            "title2 = { column = 1, row = 1 }\n"
            "bar = { column = 2, row = 3, length = 255, filled = \"|14\\u2588\", empty = \"\\\\\\\"\" }\n"
            "[intro]\npicture = \"art.ans\"\ntitle1 = \"intro one\"\ntitle2 = \"two\"\nframed = true\n"
            "scroll_in = true\nfade_on_close = true\n"
            "[closing]\npicture = { file = \"notes.txt\", attribute = 0x4F }\n"
            "[[menu]]\nname = \"top\"\nbackground = \"bg.bin\"\nfade_on_select = true\n"
            "[[menu.item]]\nlabel = \"\\u0000nul \\u263a\\u2665 \\u00e9\\u00a0|RC\"\n"
            "selected_label = \"|15|B1\\u25ba \\\"quoted\\\" \\\\\"\ncolumn = 80\nrow = 25\n"
            "page = \"page.bin\"\ntitle1 = \"unframed titles are kept\"\ntitle2 = \"|XY0101\"\n"
            "scroll_in = true\n"
            "[[menu.item]]\nlabel = \"sub\"\ncolumn = 1\nrow = 1\nmenu = \"sub\"\n"
            "[[menu.item]]\nlabel = \"same page again\"\ncolumn = 1\nrow = 2\npage = \"page.bin\"\n"
            "framed = true\nfade_on_close = true\n"
            "[[menu.item]]\ncolumn = 1\nrow = 3\naction = 200\n"
            "[[menu.item]]\ncolumn = 1\nrow = 4\naction = \"none\"\n"
            "[[menu]]\nname = \"sub\"\nparent = \"top\"\nnumber = 9\n"
            "[[menu.item]]\nlabel = \"back\"\ncolumn = 5\nrow = 5\naction = \"parent\"\n"
            "[[menu.item]]\nlabel = \"t\"\ncolumn = 5\nrow = 6\naction = \"toggle-wrap\"\n"
            "[[menu.item]]\nlabel = \"t\"\ncolumn = 5\nrow = 7\naction = \"toggle-idle\"\n"
            "[[menu.item]]\nlabel = \"t\"\ncolumn = 5\nrow = 8\naction = \"toggle-bright-background\"\n"
            "[[menu.item]]\nlabel = \"t\"\ncolumn = 5\nrow = 9\naction = \"toggle-cursor\"\n"
            "[[menu.item]]\nlabel = \"q\"\ncolumn = 5\nrow = 10\naction = \"quit\"\n"
            "[[menu]]\nname = \"loose\"\nparent = \"sub\"\n");
}

TEST(RoundTrip, EverythingAManifestSetsComesBack) {
  ScratchDir dir;
  WriteRichManifest(dir);
  const PackResult first = PackManifestFile(dir / "show.toml");
  WriteFile(dir / "SHOW.DAT", first.data_file.Bytes());
  const UnpackReport report = UnpackDataFile(dir / "SHOW.DAT", dir / "out");
  EXPECT_EQ(report.round_trip, RoundTrip::kSameBytes);
  const std::vector<uint8_t> second = Repack(dir / "out");
  // Equal bytes would also come from a value that packing drops both times. The comparison of
  // models below catches that, since one model comes from the manifest and the other out of the
  // bytes.
  ASSERT_EQ(second, first.data_file.Bytes());
  // The model read back is the model packed, value for value.
  EXPECT_EQ(ReadDataFile(second).model, first.model);
  // The length is given because the label starts with a zero byte, at which a plain literal would
  // end. The 13 bytes are the zero, nul and a space, 01h and 03h for the smiley and the heart, a
  // space, 82h for the accented e, FFh for the no-break space, and |RC kept as text.
  EXPECT_EQ(first.model.menus[0].items[0].label_normal, std::string("\0nul \x01\x03 \x82\xFF|RC", 13));
  EXPECT_EQ(first.model.menus[0].items[0].label_selected, "|15|B1\x10 \"quoted\" \\");
}

// A file laid out unlike pack's: odd flag values, unused bytes filled,
// pictures shared, out of order and of odd sizes.
std::vector<uint8_t> HandBuiltFile() {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  // Flags of 2 and 255 must come out as set, like 1; the test that replays this file checks both
  // in the model.
  c.SetWrapAround(2);
  c.SetCursorVisible(255);
  c.SetFadeDelay(1);
  c.SetScrollDelay(2);
  c.SetWindowTop(3);
  c.SetTitle1Pos(5, 1);
  c.SetTitle2Pos(5, 2);
  c.SetBarPos(50, 25);
  c.SetBarLength(8);
  c.SetBarFilled("|14#");
  c.SetBarEmpty(".");
  // Each byte gets its own offset as its value. The loop comes after the setters, so a field moved
  // into 6 to 87 would be overwritten here.
  for (int i = 6; i < 88; ++i) c.bytes[i] = static_cast<uint8_t>(i);
  const auto page = b.AddPicture(fixtures::Rows(30, 'P', 0x1E));
  const auto background = b.AddPicture(fixtures::Rows(6, 'B', 0x2F));  // less than a screen
  auto frame_cells = fixtures::Rows(26, 'F', 0x4E);                    // more than a screen
  const auto frame = b.AddPicture(frame_cells);
  const auto closing = b.AddPicture(fixtures::Rows(3, 'C', 0x07));
  b.SetFrame(frame);
  b.SetClosing(closing);
  // This is a copy: the edits count once SetClosingScreen puts it back.
  ItemRecord closing_screen = c.ClosingScreen();
  closing_screen.SetFadeOnClose(7);
  closing_screen.SetLabelNormal("never read");
  c.SetClosingScreen(closing_screen);

  MenuRecord main;
  main.SetNumber(1);
  main.SetParent(1);
  main.SetFadeOnSelect(3);
  // This junk must stay without effect and without a note: the replay test allows a single note,
  // about the frame.
  for (int i = 12; i < 1032; ++i) main.bytes[i] = 0xA5;  // slots
  const int m1 = b.AddMenu(main);
  b.SetBackground(m1, background);
  ItemRecord show = fixtures::Item(ItemAction::kShowPage, 20, 10, "|07Show");
  show.SetFramed(9);
  show.SetTitle1("Framed");
  show.bytes[ItemRecord::Offsets::kReserved] = 0x55;
  // The label |07Show has seven characters, so the z lies beyond them and must not come back with
  // the label.
  show.bytes[ItemRecord::Offsets::kLabelNormal + 30] = 'z';  // past the label's length
  b.SetPage(m1, b.AddItem(m1, show), page);
  ItemRecord again = fixtures::Item(ItemAction::kShowPage, 20, 11, "Again");
  b.SetPage(m1, b.AddItem(m1, again), page);
  ItemRecord more = fixtures::Item(ItemAction::kOpenMenu, 20, 12, "More");
  more.SetPageStart(0x12345602);  // only the low byte counts: menu 2
  // Taken as a range this would be reversed and outside the file. The item opens a menu and has no
  // page, so no note may be made of it.
  more.SetPageEnd(-7);
  b.AddItem(m1, more);
  b.AddItem(m1, fixtures::Item(ItemAction::kQuit, 20, 13, "Quit"));
  MenuRecord sub;
  sub.SetNumber(2);
  sub.SetParent(1);
  const int m2 = b.AddMenu(sub);
  ItemRecord back = fixtures::Item(ItemAction::kParentMenu, 30, 5, "Back");
  back.SetTitle1("titles of a parent item are never read");
  back.SetFramed(1);
  b.AddItem(m2, back);
  std::vector<uint8_t> file = b.Build();
  file[0] = 0x5A;
  return file;
}

// Plays a data file with a fixed script of keys; returns every frame shown.
std::vector<RecordedFrame> Played(const std::vector<uint8_t>& data) {
  Harness h(data);
  // The keys depend on the menus of HandBuiltFile, which has no intro, four items in menu 1 and
  // wrapping on. After Back the selection goes by End to item 4, by Down round to item 1 and by Up
  // back to item 4, Quit. Without wrapping, Up would end on item 3 and Enter would open menu 2
  // instead.
  h.frontend.Key(key::kEnter)                       // open the page
      .Extended(scan::kPgDn).Extended(scan::kEnd).Key(key::kEsc)
      .Extended(scan::kDown).Key(key::kEnter).Key(key::kEsc)  // the same page from item 2
      .Extended(scan::kDown).Key(key::kEnter)          // into menu 2
      .Key(key::kEnter)                                // Back
      .Extended(scan::kEnd).Extended(scan::kDown)  // wraps to the first item
      .Extended(scan::kUp).Key(key::kEnter)            // Quit
      .Key(key::kEnter);                               // leave the closing screen
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  // A run that ended early would leave keys over, and its frames would cover less than intended.
  EXPECT_TRUE(h.frontend.script_done());
  return h.frontend.frames();
}

// A range mended as the player shows it is told in byte offsets, said so.
TEST(RoundTrip, MendedRangesAreToldInByteOffsets) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t end;
    std::string note;
  };
  const std::vector<uint8_t> small = fixtures::SmallPresentation();
  const std::string size = std::to_string(small.size());
  const Case cases[] = {
      {"reversed", 2000, 1000,
       "the range from byte offset 2000 to 1000 is reversed; the player shows it as empty"},
      {"past the end", 2000, 10'000'000,
       "the range from byte offset 2000 to 10000000 reaches outside the file (" + size +
           " bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = small;
    // The item's record begins with the start of its range, four bytes, and the end follows in the
    // next four.
    fixtures::Put32(data, fixtures::Menu1Item(1), c.start);
    fixtures::Put32(data, fixtures::Menu1Item(1) + 4, c.end);
    const ReadResult read = ReadDataFile(data);
    ASSERT_FALSE(read.notes.empty());
    EXPECT_TRUE(read.notes[0].starts_with("menu 1, item 1: " + c.note)) << read.notes[0];
  }
}

TEST(RoundTrip, AHandBuiltFilePlaysTheSameAfterUnpackAndPack) {
  const std::vector<uint8_t> original = HandBuiltFile();
  std::vector<uint8_t> repacked;
  {
    ScratchDir dir;
    WriteFile(dir / "HAND.DAT", original);
    const UnpackReport report = UnpackDataFile(dir / "HAND.DAT", dir / "out");
    // The same bytes are out of reach here, since pack drops the junk and lays the pictures out
    // its own way; the weaker verdict is the right one.
    EXPECT_EQ(report.round_trip, RoundTrip::kPlaysSame);
    // Only the frame, longer than a screen, needed a word.
    ASSERT_EQ(report.notes.size(), 1u);
    // The frame has 26 rows of 160 bytes, which is 4160; the screen takes 25, which is 4000, so
    // the last row goes.
    EXPECT_EQ(report.notes[0],
              "frame: the picture is 4160 bytes; the player shows only its first 4000, which "
              "were kept");
    repacked = Repack(dir / "out");
  }
  EXPECT_NE(repacked, original);  // laid out anew

  const ReadResult a = ReadDataFile(original);
  const ReadResult b = ReadDataFile(repacked);
  EXPECT_TRUE(PlayDifferences(a.model, b.model).empty());
  // The records, field by field, and the pictures, byte by byte.
  ASSERT_EQ(b.model.menus.size(), 2u);
  const ItemModel& show = b.model.menus[0].items[0];
  EXPECT_EQ(show.label_normal, "|07Show");
  EXPECT_EQ(show.label_selected, ">|07Show");
  EXPECT_EQ(show.column, 20);
  EXPECT_EQ(show.row, 10);
  EXPECT_TRUE(show.page.framed);
  EXPECT_EQ(show.page.title1, "Framed");
  EXPECT_EQ(show.page.picture, fixtures::Rows(30, 'P', 0x1E));
  EXPECT_EQ(b.model.menus[0].items[1].page.picture, show.page.picture);
  EXPECT_EQ(b.model.menus[0].items[2].target_menu, 2);
  EXPECT_TRUE(b.model.menus[0].fade_on_select);
  EXPECT_TRUE(b.model.wrap_around);
  EXPECT_TRUE(b.model.cursor_visible);
  EXPECT_TRUE(b.model.closing->fade_on_close);
  EXPECT_EQ(b.model.frame->bar->filled, "|14#");
  // The same keys give the same screens, frame after frame.
  const auto played = Played(original);
  const auto replayed = Played(repacked);
  // Guards against two runs that both stop early and agree on almost nothing.
  ASSERT_GT(played.size(), 20u);
  ASSERT_EQ(played.size(), replayed.size());
  for (size_t i = 0; i < played.size(); ++i) {
    ASSERT_EQ(played[i].text, replayed[i].text) << "frame " << i;
    ASSERT_EQ(played[i].dac, replayed[i].dac) << "frame " << i;
    ASSERT_EQ(played[i].bright_background, replayed[i].bright_background) << "frame " << i;
  }
}

TEST(RoundTrip, ComparisonSeesADifferenceThatShows) {
  const ReadResult a = ReadDataFile(HandBuiltFile());
  PresentationModel b = a.model;
  Cells changed = b.menus[0].items[0].page.picture.Load();
  changed[0] = 'X';
  b.menus[0].items[0].page.picture = std::move(changed);
  // Menu 2 becomes its own parent, which is what marks a top menu, as with menu 1 in
  // HandBuiltFile. So this one edit gives two differences, and the two edits together give three.
  b.menus[1].parent = 2;
  const auto differences = PlayDifferences(a.model, b);
  ASSERT_EQ(differences.size(), 3u);
  EXPECT_EQ(differences[0], "menu 1, item 1: the picture differs");
  EXPECT_EQ(differences[1], "menu 2: being a top menu differs");
  EXPECT_EQ(differences[2], "menu 2: the parent menu differs");
}

TEST(Unpack, NeedsANewOrEmptyDirectory) {
  ScratchDir dir;
  WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
  std::filesystem::create_directory(dir / "full");
  WriteFile(dir / "full" / "keep.txt", {'k'});
  EXPECT_THROW(UnpackDataFile(dir / "SHOW.DAT", dir / "full"), ToolError);
  EXPECT_EQ(ReadFile(dir / "full" / "keep.txt"), (std::vector<uint8_t>{'k'}));
  std::filesystem::create_directory(dir / "empty");
  UnpackDataFile(dir / "SHOW.DAT", dir / "empty");
  EXPECT_TRUE(std::filesystem::exists(dir / "empty" / kUnpackedManifestName));
}

TEST(Unpack, ABrokenFileLeavesNothingBehind) {
  ScratchDir dir;
  auto cut = fixtures::SmallPresentation();
  cut.resize(fixtures::kMenu2 + 10);  // inside menu 2's record
  WriteFile(dir / "CUT.DAT", cut);
  try {
    UnpackDataFile(dir / "CUT.DAT", dir / "out");
    // FAIL returns from the test and throws nothing, so the handler below does not swallow it.
    FAIL();
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'" + (dir / "CUT.DAT").string() + "': the file ends inside the record of menu 2");
  }
  size_t entries = 0;
  // Counts everything in the directory instead of looking for out, so a leftover under some other
  // name would be found too.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);  // only CUT.DAT
}

TEST(Unpack, SaysWhenTheManifestWillNotPackAsItStands) {
  ScratchDir dir;
  auto file = fixtures::SmallPresentation();
  file[fixtures::Menu1Item(3) + 177] = 0;  // a label in column 0
  WriteFile(dir / "BAD.DAT", file);
  // The unpacking itself succeeds; that the manifest needs mending first is told in the report,
  // not by an error.
  const UnpackReport report = UnpackDataFile(dir / "BAD.DAT", dir / "out");
  EXPECT_EQ(report.findings, 1u);
  EXPECT_EQ(report.round_trip, RoundTrip::kDoesNotPack);
  ASSERT_EQ(report.round_trip_notes.size(), 1u);
  EXPECT_NE(report.round_trip_notes[0].find("item 3: 'column' must be a whole number from 1 to 80, not 0"),
            std::string::npos);
}

}  // namespace
}  // namespace cellshow
