// Labels, titles and position bar pieces that hold every byte value and the
// escape sequences terminals obey: the console draws each byte as its glyph
// (7, 8, 10 and 13 move the PC's cursor), and none of them reaches the
// terminal as a control. Every screen along the way is compared, glyph for
// glyph, with what the console's rules make of the texts.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/pc_screen_model.h"
#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

// Every byte the console draws as a glyph, in order, cut into texts of at
// most `size` bytes. "|" (7Ch) comes first in its text, before "}~", which
// make no code: it is written as it stands.
std::vector<std::string> GlyphRuns(size_t size) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != 7 && b != 8 && b != 10 && b != 13) all.push_back(static_cast<char>(b));
  }
  std::vector<std::string> runs;
  for (size_t at = 0; at < all.size(); at += size) runs.push_back(all.substr(at, size));
  return runs;
}

// Texts of up to 40 bytes that a terminal would obey. None holds "|".
// clang-format off
const std::vector<std::string> kHostileTexts = {
    "\x1b[2J\x1b[H\x1b[3J\x1b[1;1H",                // erase everything, home
    "\x1b]0;owned\x07\x1b]2;title\x1b\\",            // the title, ended by BEL and by ST
    "\x1b]4;1;rgb:ff/00/00\x1b\\\x1b]104\x07",       // a palette entry, the palette reset
    "\x1b]10;#ff0000\x07\x1b]11;red\x07",            // the default colours
    "\x1bP1$r\x1b\\\x1bPq#0;2;0;0;0\x1b\\",          // device control strings
    "\x9b" "31m\x9b" "2J\x9d" "0;x\x9c\x90q\x9c",    // C1 CSI, OSC, ST and DCS
    "\x1b[5 q\x1b[2 q\x1b[0 q\x1b[?12h",             // cursor shapes and blink
    "\x07\x07\x08\x08\x0e" "abc\x0f\x1b(0lqk",       // bells, backspaces, shift out, line drawing
    "\x1b" "c\x1b[!p\x1b#8\x1b[?3h",                 // resets, screen alignment, 132 columns
    "\x1b[?1049h\x1b[?25l\x1b[?1h\x1b[?5h",          // alternate screen, cursor, keys, reverse
    "\x1b[6n\x1b[c\x1b[>c\x1b[21t\x1b[?6n",          // queries: the replies would come as keys
    "\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\",     // APC, PM and SOS strings
    "\x1b[?1000h\x1b[?2004h\x1b[4h\x1b[20h",         // mouse, bracketed paste, insert, new line
    "AB\rC\nD\x08\x08" "E\x0b\x0c\tF",               // the console's motions among glyphs
    "\x1b[1;1r\x1b[?6h\x1b[8;5;5t\x1b[?7l",          // margins, origin, window size, wrap
    "\x1b]52;c;b3duZWQ=\x07\x1b]8;;x\x07",           // a clipboard write, a hyperlink
};
// clang-format on

std::vector<std::string> AllTexts() {
  std::vector<std::string> texts = GlyphRuns(40);
  texts.insert(texts.end(), kHostileTexts.begin(), kHostileTexts.end());
  return texts;
}

std::set<uint8_t> GlyphBytes() {
  std::set<uint8_t> bytes;
  for (const std::string& run : GlyphRuns(256)) bytes.insert(run.begin(), run.end());
  return bytes;
}

// The bytes the model shows in rows `first` to `last` (1-based).
void AddShown(const PcScreenModel& model, int first, int last, std::set<uint8_t>& seen) {
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) seen.insert(model.At(column, row));
  }
}

::testing::AssertionResult CoversEveryGlyph(const std::set<uint8_t>& seen, const char* where) {
  std::string missing;
  for (const uint8_t b : GlyphBytes()) {
    if (seen.count(b) == 0) missing += " " + std::to_string(b);
  }
  if (missing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << where << " never showed bytes" << missing;
}

::testing::AssertionResult PlayerCursorAt(const VtermScreen& screen, const PcScreenModel& model) {
  const CursorPos want{model.row() - 1, model.column() - 1};
  if (screen.cursor_visible() && screen.Cursor() == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal's cursor is not the PC's at row "
                                       << want.row << " col " << want.col << " (0-based)\n"
                                       << screen.Dump();
}

// --- Labels: one menu whose items' labels carry the texts. ---

constexpr int kLabelColumn = 21;
constexpr int kFirstLabelRow = 2;
constexpr uint8_t kScrollerRow = 25;
// Written at the bottom row, its line feed scrolls the PC's screen at every
// redraw of the labels, which the terminal must not do itself.
const std::string kScroller = "\x1b[S\n";

struct LabelItem {
  std::string normal;
  std::string selected;
  int column;
  int row;
};

std::vector<LabelItem> LabelItems() {
  const std::vector<std::string> texts = AllTexts();
  const size_t count = (texts.size() + 1) / 2;
  std::vector<LabelItem> items;
  for (size_t i = 0; i < count; ++i) {
    items.push_back(LabelItem{texts[i], texts[(count + i) % texts.size()], kLabelColumn,
                              kFirstLabelRow + static_cast<int>(i)});
  }
  items.push_back(LabelItem{kScroller, kScroller + "x", 70, kScrollerRow});
  return items;
}

Cells MenuBackground() {
  Cells cells = BlankCells(kScreenRows, 0x17);
  PutText(cells, 21, 1, "LABELS", 0x1E);
  for (int row = 17; row <= 23; ++row) PutText(cells, 1, row, std::string(80, '\xb1'), 0x13);
  return cells;
}

std::vector<uint8_t> LabelShow(const std::vector<LabelItem>& items) {
  DataFileBuilder b;
  b.config().SetCursorVisible(1);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(MenuBackground()));
  for (const LabelItem& label : items) {
    ItemRecord item;
    item.SetLabelNormal(label.normal);
    item.SetLabelSelected(label.selected);
    item.SetLabelCol(static_cast<uint8_t>(label.column));
    item.SetLabelRow(static_cast<uint8_t>(label.row));
    item.SetAction(ItemAction::kQuit);
    b.AddItem(m, item);
  }
  return b.Build();
}

// The menu's labels as the menu draws them: every item's normal label, then
// the selected one's selected label over it.
void DrawLabels(PcScreenModel& model, const std::vector<LabelItem>& items, size_t selected) {
  for (const LabelItem& item : items) {
    model.MoveCursor(item.column, item.row);
    model.Write(item.normal);
  }
  model.MoveCursor(items[selected].column, items[selected].row);
  model.Write(items[selected].selected);
}

TEST(HostileTextTest, LabelsShowEveryByteAsItsGlyph) {
  const std::vector<LabelItem> items = LabelItems();
  ShowDir show(LabelShow(items));
  PtySession session(show.Options(/*truecolor=*/true));
  PcScreenModel model;
  model.Picture(MenuBackground(), 1, kScreenRows);
  std::set<uint8_t> seen;
  for (size_t selected = 0; selected < items.size(); ++selected) {
    SCOPED_TRACE("item " + std::to_string(selected + 1) + " selected");
    if (selected > 0) session.Send(kDown);
    DrawLabels(model, items, selected);
    ASSERT_TRUE(WaitForPcScreen(session, model, "the labels"));
    EXPECT_TRUE(PlayerCursorAt(session.screen(), model));
    AddShown(model, 1, kScreenRows, seen);
  }
  EXPECT_TRUE(CoversEveryGlyph(seen, "the labels"));
  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

// --- Titles and bar pieces: a framed intro screen per case. ---

constexpr uint8_t kWindowTop = 5;  // the window: rows 5-25, 21 rows
constexpr int kWindowRows = kScreenRows - kWindowTop + 1;
constexpr int kPageRows = 2 * kWindowRows;  // so the bar is half filled
constexpr int kBarRow = 3;

struct FramedCase {
  std::string title1;
  std::string title2;
  std::string bar_filled;
  std::string bar_empty;
};
// Names the case in test listings.
void PrintTo(const FramedCase& c, std::ostream* out) {
  *out << "bar pieces of " << c.bar_filled.size() << " and " << c.bar_empty.size() << " bytes";
}

// Pieces of up to 10 bytes that a terminal would obey.
// clang-format off
const std::vector<std::string> kHostilePieces = {
    "\x1b]4;1;red\x07", "\x9b" "2J\x1b[5 q\x08\x9d", "\r\n\x1b[?25l\x07", "\x1b" "c\x0e\x1b(0\x1bP"};
// clang-format on

// The bar pieces go through every glyph byte and then the hostile pieces;
// the titles go round all the texts.
std::vector<FramedCase> FramedCases() {
  std::vector<std::string> pieces = GlyphRuns(10);
  pieces.insert(pieces.end(), kHostilePieces.begin(), kHostilePieces.end());
  if (pieces.size() % 2 != 0) pieces.push_back("");
  const std::vector<std::string> texts = AllTexts();
  std::vector<FramedCase> cases;
  for (size_t i = 0; i < pieces.size(); i += 2) {
    cases.push_back(FramedCase{texts[i % texts.size()], texts[(i + 1) % texts.size()], pieces[i],
                               pieces[i + 1]});
  }
  return cases;
}

Cells Frame() {
  Cells cells = BlankCells(kScreenRows, 0x1F);
  PutText(cells, 1, kWindowTop - 1, std::string(80, '\xc4'), 0x1B);
  return cells;
}

Cells PageCells() {
  Cells cells = BlankCells(kPageRows, 0x07);
  for (int b = 0; b < 256; ++b) cells[static_cast<size_t>(b) * 2] = static_cast<uint8_t>(b);
  for (size_t i = 0; i < kHostileTexts.size(); ++i) {
    PutText(cells, 1, 5 + static_cast<int>(i), kHostileTexts[i], 0x0E);
  }
  return cells;
}

std::vector<uint8_t> FramedShow(const FramedCase& c) {
  DataFileBuilder b;
  ConfigRecord& config = b.config();
  config.SetCursorVisible(1);
  config.SetWindowTop(kWindowTop);
  config.SetTitle1Pos(1, 1);
  config.SetTitle2Pos(41, 1);
  config.SetBarPos(1, kBarRow);
  config.SetBarLength(2);
  config.SetBarFilled(c.bar_filled);
  config.SetBarEmpty(c.bar_empty);
  b.SetFrame(b.AddPicture(Frame()));
  ItemRecord intro;
  intro.SetFramed(1);
  intro.SetTitle1(c.title1);
  intro.SetTitle2(c.title2);
  config.SetIntroScreen(intro);
  b.SetIntro(b.AddPicture(PageCells()));
  return b.Build();
}

// The framed page as the viewer draws it: the frame, the two titles, the
// bar (one piece of two filled: 21 of 42 rows shown), then the window.
PcScreenModel FramedScreen(const FramedCase& c) {
  PcScreenModel model;
  model.Picture(Frame(), 1, kScreenRows);
  model.MoveCursor(1, 1);
  model.Write(c.title1);
  model.MoveCursor(41, 1);
  model.Write(c.title2);
  model.MoveCursor(1, kBarRow);
  model.Write(c.bar_filled);
  model.Write(c.bar_empty);
  model.Picture(PageCells(), kWindowTop, kWindowRows);
  return model;
}

TEST(HostileTextTest, TheCasesCarryEveryByteInTitlesAndBarPieces) {
  std::set<uint8_t> titles;
  std::set<uint8_t> bar;
  for (const FramedCase& c : FramedCases()) {
    const PcScreenModel model = FramedScreen(c);
    AddShown(model, 1, 2, titles);
    AddShown(model, kBarRow, kBarRow, bar);
  }
  EXPECT_TRUE(CoversEveryGlyph(titles, "the titles"));
  EXPECT_TRUE(CoversEveryGlyph(bar, "the bar pieces"));
}

class FramedPageTest : public ::testing::TestWithParam<FramedCase> {};

TEST_P(FramedPageTest, TitlesAndBarPiecesShowAsGlyphs) {
  const FramedCase& c = GetParam();
  ShowDir show(FramedShow(c));
  PtySession session(show.Options(/*truecolor=*/false));
  const PcScreenModel model = FramedScreen(c);
  ASSERT_TRUE(WaitForPcScreen(session, model, "the framed page"));
  EXPECT_TRUE(PlayerCursorAt(session.screen(), model));
  session.Send(kEnter);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_TRUE(NoForeignControls(session));
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Pieces, FramedPageTest, ::testing::ValuesIn(FramedCases()));

}  // namespace
}  // namespace cellshow::e2e
