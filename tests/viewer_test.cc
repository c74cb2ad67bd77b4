// The page viewer on the scripted front end: the window, short pages, every
// scroll key, the position bar, the scroll-in and where a key stops it, and the
// order of fades, pictures and retraces.

#include "navigation/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "console/screen.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "presentation/loader.h"
#include "tests/bar_cases.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

constexpr int kBarCol = 30;
constexpr int kBarRow = 25;
const uint64_t kFrameUs = ScriptedFrontend::FrameStartUs(1);

// Page row r reads "row 00017" and is filled with a letter of its own.
std::vector<uint8_t> PageRows(int rows) {
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes);
  char text[16];
  for (int r = 1; r <= rows; ++r) {
    std::snprintf(text, sizeof text, "row %05d", r);
    uint8_t* row = &cells[static_cast<size_t>(r - 1) * kRowBytes];
    for (int c = 0; c < kScreenColumns; ++c) {
      row[c * 2] = static_cast<uint8_t>(c < 9 ? text[c] : 'a' + r % 26);
      row[c * 2 + 1] = 0x1E;
    }
  }
  return cells;
}

std::vector<uint8_t> PageBytes(size_t bytes) {
  std::vector<uint8_t> cells = PageRows(static_cast<int>(bytes / kRowBytes + 1));
  cells.resize(bytes);
  return cells;
}

// The frame reads "frame row 07" on every row, on a background of its own.
std::vector<uint8_t> FramePicture() {
  std::vector<uint8_t> cells(kScreenBytes);
  char text[16];
  for (int r = 1; r <= kScreenRows; ++r) {
    std::snprintf(text, sizeof text, "frame row %02d", r);
    for (int c = 0; c < kScreenColumns; ++c) {
      cells[(r - 1) * kRowBytes + c * 2] = static_cast<uint8_t>(c < 12 ? text[c] : ':');
      cells[(r - 1) * kRowBytes + c * 2 + 1] = 0x4F;
    }
  }
  return cells;
}

struct Show {
  std::vector<uint8_t> page;
  uint8_t window_top = 3;
  uint8_t bar_length = 20;
  std::string bar_filled = "#";
  std::string bar_empty = "-";
  uint8_t fade_delay_ms = 0;
  uint8_t scroll_delay_ms = 0;
  uint8_t bar_row = kBarRow;
};

std::vector<uint8_t> Presentation(const Show& s) {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  c.SetWindowTop(s.window_top);
  c.SetTitle1Pos(20, 1);
  c.SetTitle2Pos(50, 2);
  c.SetBarPos(kBarCol, s.bar_row);
  c.SetBarLength(s.bar_length);
  c.SetBarFilled(s.bar_filled);
  c.SetBarEmpty(s.bar_empty);
  c.SetFadeDelay(s.fade_delay_ms);
  c.SetScrollDelay(s.scroll_delay_ms);
  b.SetFrame(b.AddPicture(FramePicture()));
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord item;
  item.SetTitle1("first title");
  item.SetTitle2("second title");
  b.SetPage(menu, b.AddItem(menu, item), b.AddPicture(s.page));
  return b.Build();
}

// A loaded player whose menu 1 item 1 shows `page`.
struct Viewer {
  explicit Viewer(const Show& s) : h(Presentation(s)) {
    h.player.export_counter = 1;
    h.player.current_menu = 1;
    ReadNameTrailer(h.player);
    LoadPresentation(h.player);
    start = h.player.Item(1, 1)->PageStart();
    end = h.player.Item(1, 1)->PageEnd();
  }

  // Views [from, to); true when the viewer returned, false when it was left
  // waiting for a key the script does not hold.
  bool ViewRange(int32_t from, int32_t to, uint8_t framed, uint8_t scroll_in = 0,
                 uint8_t fade_on_close = 0) {
    try {
      PageRequest page = PageOf(*h.player.Item(1, 1));
      page.start = from;
      page.end = to;
      page.framed = framed != 0;
      page.scroll_in = scroll_in != 0;
      page.fade_on_close = fade_on_close != 0;
      ViewPage(h.player, page);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    } catch (const ProgramExit& stop) {
      ADD_FAILURE() << "the program stopped with status " << stop.status << " "
                    << Harness::RowText(h.pc.Text(), h.pc.CursorRow());
      return true;
    }
  }
  bool View(uint8_t framed, uint8_t scroll_in = 0, uint8_t fade_on_close = 0) {
    return ViewRange(start, end, framed, scroll_in, fade_on_close);
  }

  // The palette as a FadeOnSelect menu leaves it; the fade itself is not
  // part of what the viewer shows.
  void FadeOutFirst() {
    h.frontend.set_record_frames(false);
    FadeOutAndMark(h.player);
    h.frontend.set_record_frames(true);
  }

  Harness h;
  int32_t start = 0;
  int32_t end = 0;
};

struct Key {
  uint8_t byte = 0;
  uint8_t scan = 0;
};
constexpr Key kDown{0, scan::kDown}, kUp{0, scan::kUp}, kLeft{0, scan::kLeft},
    kRight{0, scan::kRight}, kHome{0, scan::kHome}, kEnd{0, scan::kEnd}, kPgUp{0, scan::kPgUp},
    kPgDn{0, scan::kPgDn}, kF1{0, scan::kF1}, kF8{0, scan::kF8}, kInsert{0, scan::kInsert},
    kEnter{key::kEnter, 0}, kEsc{key::kEsc, 0};
constexpr Key Plain(char c) { return {static_cast<uint8_t>(c), 0}; }

void Press(Harness& h, const Key& k, uint64_t delay_us = 0) {
  if (k.byte == 0) {
    h.frontend.Extended(k.scan, delay_us);
  } else {
    h.frontend.Key(k.byte, delay_us);
  }
}

void Script(Harness& h, const std::vector<Key>& keys) {
  for (const Key& k : keys) Press(h, k);
}

// The page row shown on a screen row, 0 for none.
int PageRowAt(const TextScreen& screen, int row) {
  const std::string text = Harness::RowText(screen, row);
  if (text.rfind("row ", 0) != 0) return 0;
  return std::stoi(text.substr(4, 5));
}

bool IsFrameRow(const TextScreen& screen, int row) {
  char text[16];
  std::snprintf(text, sizeof text, "frame row %02d", row);
  return Harness::RowText(screen, row).rfind(text, 0) == 0;
}

// Filled pieces of a bar of "#" and "-" at the bar's place; -1 when no bar of
// that length is there.
int BarAt(const TextScreen& screen, int length, int row = kBarRow) {
  const std::string bar = Harness::RowText(screen, row).substr(kBarCol - 1, length);
  const size_t filled = bar.find_first_not_of('#');
  const size_t cut = filled == std::string::npos ? bar.size() : filled;
  if (bar.find_first_not_of('-', cut) != std::string::npos) return -1;
  return static_cast<int>(cut);
}

bool IsCleared(const TextScreen& screen) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    if (screen[i] != 0x20 || screen[i + 1] != 0x07) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The window.

struct WindowCase {
  const char* name;
  uint8_t framed;
  uint8_t window_top;
  int first_row;
  int rows;
};

class ViewerWindow : public ::testing::TestWithParam<WindowCase> {};

// After End the window shows the page's last rows; the frame keeps every row
// outside the window.
TEST_P(ViewerWindow, SitsBetweenItsFirstRowAndRow24WhenFramed) {
  const WindowCase& c = GetParam();
  Viewer v(Show{.page = PageRows(40), .window_top = c.window_top});
  Script(v.h, {kEnd});
  ASSERT_FALSE(v.View(c.framed));
  const TextScreen& screen = v.h.pc.Text();
  for (int row = 1; row <= kScreenRows; ++row) {
    SCOPED_TRACE(row);
    if (row >= c.first_row && row < c.first_row + c.rows) {
      EXPECT_EQ(PageRowAt(screen, row), 40 - c.rows + 1 + (row - c.first_row));
    } else {
      EXPECT_TRUE(IsFrameRow(screen, row));
    }
  }
  // The frame carries the titles of the item whose page it shows.
  if (c.framed && c.first_row > 2) {
    EXPECT_EQ(Harness::RowText(screen, 1).substr(19, 11), "first title");
    EXPECT_EQ(Harness::RowText(screen, 2).substr(49, 12), "second title");
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerWindow,
                         ::testing::Values(WindowCase{"Unframed", 0, 3, 1, 25},
                                           WindowCase{"FramedTop3", 1, 3, 3, 22},
                                           WindowCase{"FramedTop1", 1, 1, 1, 24},
                                           WindowCase{"FramedTop24", 1, 24, 24, 1},
                                           WindowCase{"FramedTop0CountsAs1", 1, 0, 1, 24},
                                           WindowCase{"FramedTop25CountsAs24", 1, 25, 24, 1},
                                           WindowCase{"FramedTop255CountsAs24", 1, 255, 24, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ShortCase {
  const char* name;
  uint8_t framed;
  size_t bytes;
};

class ViewerShortPage : public ::testing::TestWithParam<ShortCase> {};

// A page no longer than its window shows what it has from the window's first
// cell; the rest of the window keeps the cleared screen or the frame. No key
// scrolls it, so nothing is drawn after the first picture.
TEST_P(ViewerShortPage, ShowsItsBytesOnceAndNoKeyScrolls) {
  const ShortCase& c = GetParam();
  Viewer v(Show{.page = PageBytes(c.bytes), .window_top = 3});
  Script(v.h, {kDown, kEnd, kPgDn, kUp, kHome, kPgUp});
  ASSERT_FALSE(v.View(c.framed));
  EXPECT_EQ(v.h.frontend.retraces(), 1u);

  std::vector<uint8_t> expected(kScreenBytes);
  const std::vector<uint8_t> frame = FramePicture();
  for (int i = 0; i < kScreenBytes; i += 2) {
    expected[i] = c.framed ? frame[i] : 0x20;
    expected[i + 1] = c.framed ? frame[i + 1] : 0x07;
  }
  const size_t origin = c.framed ? 2 * kRowBytes : 0;
  const size_t window = c.framed ? 22 * kRowBytes : kScreenBytes;
  const std::vector<uint8_t> page = PageBytes(c.bytes);
  std::copy_n(page.begin(), std::min(page.size(), window), expected.begin() + origin);
  const TextScreen& screen = v.h.pc.Text();
  for (size_t i = origin; i < origin + window; ++i) {
    ASSERT_EQ(screen[i], expected[i]) << "byte " << i << " of the screen";
  }
  if (c.framed) {
    EXPECT_TRUE(IsFrameRow(screen, 1));
    EXPECT_TRUE(IsFrameRow(screen, 25));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ViewerShortPage,
    ::testing::Values(ShortCase{"Unframed250", 0, 250}, ShortCase{"Unframed3999", 0, 3999},
                      ShortCase{"Unframed4000", 0, 4000}, ShortCase{"Unframed4100", 0, 4100},
                      ShortCase{"FramedEmpty", 1, 0}, ShortCase{"Framed250", 1, 250},
                      ShortCase{"Framed3519", 1, 3519}, ShortCase{"Framed3520", 1, 3520},
                      ShortCase{"Framed3679", 1, 3679}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Scroll keys.

struct ScrollCase {
  const char* name;
  uint8_t framed;  // framed windows have 22 rows, unframed 25
  int rows;
  std::vector<Key> keys;
  int top;
  size_t redraws;
  int bar;  // filled pieces of 20 when framed
};

class ViewerScrollKeys : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ViewerScrollKeys, MoveTheWindowOnlyWhenTheirConditionHolds) {
  const ScrollCase& c = GetParam();
  Viewer v(Show{.page = PageRows(c.rows), .window_top = 3});
  Script(v.h, c.keys);
  ASSERT_FALSE(v.View(c.framed));
  const int first_row = c.framed ? 3 : 1;
  const int window_rows = c.framed ? 22 : 25;
  EXPECT_EQ(PageRowAt(v.h.pc.Text(), first_row), c.top);
  EXPECT_EQ(PageRowAt(v.h.pc.Text(), first_row + window_rows - 1), c.top + window_rows - 1);
  EXPECT_EQ(v.h.frontend.retraces(), c.redraws);
  if (c.framed) {
    EXPECT_EQ(BarAt(v.h.pc.Text(), 20), c.bar);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ViewerScrollKeys,
    ::testing::Values(
        ScrollCase{"FirstPicture", 0, 100, {}, 1, 1, 0},
        ScrollCase{"DownMovesOne", 0, 100, {kDown, kDown}, 3, 3, 0},
        ScrollCase{"UpMovesOne", 0, 100, {kDown, kDown, kUp}, 2, 4, 0},
        ScrollCase{"UpAtTheTopDoesNothing", 0, 100, {kUp}, 1, 1, 0},
        ScrollCase{"PgDnMovesAWindow", 0, 100, {kPgDn}, 26, 2, 0},
        ScrollCase{"PgDnWithFiveLeftMovesFive", 0, 55, {kPgDn, kPgDn}, 31, 3, 0},
        ScrollCase{"PgDnAtTheEndDoesNothing", 0, 55, {kEnd, kPgDn}, 31, 2, 0},
        ScrollCase{"PgUpFromRow3GoesTo1", 0, 100, {kDown, kDown, kPgUp}, 1, 4, 0},
        ScrollCase{"PgUpMovesAWindow", 0, 100, {kEnd, kPgUp}, 51, 3, 0},
        ScrollCase{"PgUpAtTheTopDoesNothing", 0, 100, {kPgUp}, 1, 1, 0},
        ScrollCase{"HomeGoesToRow1", 0, 100, {kPgDn, kDown, kHome}, 1, 4, 0},
        ScrollCase{"HomeThenUpDoesNothing", 0, 100, {kPgDn, kHome, kUp, kHome}, 1, 3, 0},
        ScrollCase{"EndShowsTheLastRows", 0, 100, {kEnd}, 76, 2, 0},
        ScrollCase{"EndThenDownDoesNothing", 0, 100, {kEnd, kDown, kEnd, kPgDn}, 76, 2, 0},
        ScrollCase{"OtherKeysDoNothing",
                   0,
                   100,
                   {kPgDn, kLeft, kRight, kF1, kInsert, Plain('x'), Plain('P')},
                   26,
                   2,
                   0},
        ScrollCase{"OneRowMoreThanTheWindow", 0, 26, {kPgDn, kDown, kEnd}, 2, 2, 0},
        ScrollCase{"FramedFirstBar", 1, 100, {}, 1, 1, 4},
        ScrollCase{"FramedPgDn", 1, 100, {kPgDn}, 23, 2, 9},
        ScrollCase{"FramedEnd", 1, 100, {kEnd}, 79, 2, 20}),
    [](const auto& p) { return std::string(p.param.name); });

// B and T in either case save the whole page shown, and draw nothing.
TEST(ViewerKeys, BAndTInEitherCaseExportThePage) {
  struct Case {
    char key;
    const char* file;
    size_t bytes;
  };
  const Case cases[] = {{'b', "SHOW1.bin", 30 * 160}, {'B', "SHOW1.bin", 30 * 160},
                        {'t', "SHOW1.txt", 30 * 82},  {'T', "SHOW1.txt", 30 * 82}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Viewer v(Show{.page = PageRows(30)});
    Script(v.h, {Plain(c.key), kEsc});
    ASSERT_TRUE(v.View(0));
    ASSERT_TRUE(std::filesystem::exists(v.h.dir / c.file));
    EXPECT_EQ(std::filesystem::file_size(v.h.dir / c.file), c.bytes);
    EXPECT_EQ(v.h.frontend.retraces(), 1u) << "an export redraws nothing";
  }
}

// ---------------------------------------------------------------------------
// The position bar.

struct PiecesCase {
  uint32_t position;
  uint32_t total;
  uint8_t length;
  uint8_t filled;
};

class ViewerBarPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(ViewerBarPieces, RoundHalfToEven) {
  const PiecesCase& c = GetParam();
  EXPECT_EQ(FilledPieces(c.position, c.total, c.length), c.filled);
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerBarPieces,
                         ::testing::Values(PiecesCase{1, 2, 13, 6}, PiecesCase{1, 2, 15, 8},
                                           PiecesCase{22, 100, 20, 4}, PiecesCase{1, 8, 4, 0},
                                           PiecesCase{3, 8, 4, 2}, PiecesCase{5, 8, 4, 2},
                                           PiecesCase{7, 8, 4, 4}, PiecesCase{2, 3, 30, 20},
                                           PiecesCase{100, 100, 20, 20},
                                           PiecesCase{1, 65600, 255, 0},
                                           // Fewer rows than the window: a full bar.
                                           PiecesCase{22, 3, 20, 20}, PiecesCase{22, 0, 20, 20},
                                           PiecesCase{0, 0, 7, 7}));

// The quotient first, then the product, in a 64-bit significand: where that
// and plain double part ways, the bar shows the 64-bit count.
TEST(ViewerBar, CountsWithA64BitSignificand) {
  for (const testing::BarCase& c : testing::kBarCases) {
    EXPECT_EQ(FilledPieces(c.position, c.total, c.length), c.filled)
        << c.position << " / " << c.total << " x " << c.length;
  }
  // On the screen: 15 of 22 rows in view, a bar of 11 pieces: 7.5 exactly,
  // 8 in a 64-bit significand (and in exact arithmetic), 7 with double.
  Viewer v(Show{.page = PageRows(22), .window_top = 10, .bar_length = 11});
  ASSERT_FALSE(v.View(1));
  EXPECT_EQ(BarAt(v.h.pc.Text(), 11), 8);
}

TEST(ViewerBar, WritesFilledPiecesThenEmptyOnesAtItsPlace) {
  struct Case {
    uint32_t position, total;
    uint8_t length;
    const char* filled;
    const char* empty;
    const char* shown;
  };
  const Case cases[] = {
      {22, 100, 20, "#", "-", "####----------------|"},
      {1, 3, 3, "<>", "..", "<>....|"},
      {2, 4, 4, "|14#", "|08-", "##--|"},
      {0, 5, 0, "#", "-", "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Viewer v(Show{.page = PageRows(1)});
    ClearScreen(v.h.pc);
    v.h.player.console.SetCurrentAttr(0x07);
    DrawPositionBar(v.h.player, c.position, c.total, c.length, 10, 5, c.filled, c.empty);
    v.h.player.console.WriteText("|");
    const std::string shown = c.shown;
    EXPECT_EQ(Harness::RowText(v.h.pc.Text(), 5).substr(9, shown.size()), shown);
    if (std::string(c.filled) == "|14#") {
      EXPECT_EQ(v.h.pc.AttrAt(10, 5), 14);
      EXPECT_EQ(v.h.pc.AttrAt(13, 5), 8);
    }
  }
}

// A page with fewer rows than its window has every row in view: its bar is
// full. With scroll-in such a page draws no bar at all.
TEST(ViewerBar, IsFullForPagesShorterThanTheWindow) {
  struct Case {
    const char* name;
    size_t bytes;
    bool reversed;
    uint8_t scroll_in;
    int bar;
  };
  const Case cases[] = {
      {"Empty", 0, false, 0, 20},       {"NoWholeRow", 100, false, 0, 20},
      {"ThreeRows", 480, false, 0, 20}, {"TwentyOneRows", 21 * 160, false, 0, 20},
      {"Reversed", 480, true, 0, 20},   {"ShortWithScrollIn", 480, false, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v(Show{.page = PageBytes(c.bytes)});
    const bool waiting =
        c.reversed ? !v.ViewRange(v.end, v.start, 1, c.scroll_in) : !v.View(1, c.scroll_in);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(BarAt(v.h.pc.Text(), 20), c.bar);
  }
}

// ---------------------------------------------------------------------------
// Scroll-in. The window has 9 rows (16 to 24) over a 12-row page, so the
// animation has 4 steps; the bar has 12 pieces, one per row, so its filled
// count is the bottom row it was drawn for.

constexpr uint8_t kScrollTop = 16;
constexpr int kScrollRows = 12;

struct ScrollInCase {
  const char* name;
  int stop_step;          // the step after which the stopping key is seen; 0: none
  std::vector<Key> keys;  // the first one stops the animation
  bool returns;
  int top;  // page row on the window's first line in the last picture
  int bar;
  size_t retraces;
};

class ViewerScrollIn : public ::testing::TestWithParam<ScrollInCase> {};

TEST_P(ViewerScrollIn, StopsAtTheKeyAndLeavesTheCountersAsTheyWere) {
  const ScrollInCase& c = GetParam();
  Viewer v(Show{.page = PageRows(kScrollRows), .window_top = kScrollTop, .bar_length = 12});
  for (size_t i = 0; i < c.keys.size(); ++i) {
    // A step lasts one frame; the key arrives in the middle of its step.
    const uint64_t delay = i > 0              ? 0
                           : c.stop_step == 0 ? 10'000'000
                                              : ScriptedFrontend::FrameStartUs(c.stop_step - 1) +
                                                    kFrameUs / 2;
    Press(v.h, c.keys[i], delay);
  }
  EXPECT_EQ(v.View(1, 1), c.returns);
  ASSERT_FALSE(v.h.frontend.frames().empty());
  const TextScreen& shown = v.h.frontend.frames().back().text;
  EXPECT_EQ(PageRowAt(shown, kScrollTop), c.top);
  EXPECT_EQ(PageRowAt(shown, 24), c.top + 8);
  EXPECT_EQ(BarAt(shown, 12), c.bar);
  EXPECT_EQ(v.h.frontend.retraces(), c.retraces);
  EXPECT_FALSE(std::filesystem::exists(v.h.dir / "SHOW1.bin"));
  EXPECT_EQ(v.h.player.export_counter, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ViewerScrollIn,
    ::testing::Values(
        ScrollInCase{"RunsToTheEnd", 0, {}, false, 4, 12, 4},
        ScrollInCase{"AfterTheEndDownDoesNothing", 0, {kDown}, false, 4, 12, 4},
        ScrollInCase{"AfterTheEndUpMovesOne", 0, {kUp}, false, 3, 11, 5},
        ScrollInCase{"StoppedAtTheFirstStep", 1, {kDown}, false, 1, 9, 1},
        ScrollInCase{"StoppedBeforeTheLast", 2, {kDown}, false, 2, 10, 2},
        ScrollInCase{"StoppedBeforeTheLastThenDownJumpsTwo", 2, {kDown, kDown}, false, 4, 12, 3},
        ScrollInCase{"StoppedBeforeTheLastThenUpRedrawsTheSame", 2, {kUp, kUp}, false, 2, 10, 3},
        // After the last step but one the counters stand at the page's end
        // while the picture shows the row above it.
        ScrollInCase{"StoppedJustBeforeTheLastThenDownDoesNothing", 3, {kDown, kDown}, false, 3,
                     11, 3},
        ScrollInCase{"StoppedJustBeforeTheLastThenUpRedrawsTheSame", 3, {kDown, kUp}, false, 3,
                     11, 4},
        ScrollInCase{"StoppedAtTheLast", 4, {kDown}, false, 4, 12, 4},
        ScrollInCase{"StoppedAtTheLastThenDownDoesNothing", 4, {kDown, kDown}, false, 4, 12, 4},
        ScrollInCase{"StoppedAtTheLastThenUpMovesOne", 4, {kDown, kUp}, false, 3, 11, 5},
        ScrollInCase{"StoppedByBExportsNothing", 2, {Plain('B')}, false, 2, 10, 2},
        // F8's scan code is the byte of B: it must be dropped with its 0.
        ScrollInCase{"StoppedByAnExtendedKeyDropsItsScanCode", 2, {kF8}, false, 2, 10, 2},
        ScrollInCase{"StoppedByEscClosesAtOnce", 2, {kEsc}, true, 2, 10, 2},
        ScrollInCase{"StoppedByEnterClosesAtOnce", 3, {kEnter}, true, 3, 11, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// A page of exactly one window is not short: its scroll-in is one step, with
// the bar and a retrace. One byte less is short: shown once, no bar, no wait.
TEST(ViewerScrollInOnce, APageOfOneWindowScrollsInOneStep) {
  struct Case {
    const char* name;
    uint8_t framed;
    size_t bytes;
    size_t retraces;
    int bar;
  };
  const Case cases[] = {{"Unframed4000", 0, 4000, 1, -1},
                        {"Unframed3999", 0, 3999, 0, -1},
                        {"Framed3520", 1, 3520, 1, 20},
                        {"Framed3519", 1, 3519, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v(Show{.page = PageBytes(c.bytes), .window_top = 3});
    Script(v.h, {kDown, kEnd});
    ASSERT_FALSE(v.View(c.framed, 1));
    EXPECT_EQ(v.h.frontend.retraces(), c.retraces);
    EXPECT_EQ(PageRowAt(v.h.pc.Text(), c.framed ? 3 : 1), 1);
    if (c.framed) {
      EXPECT_EQ(BarAt(v.h.pc.Text(), 20), c.bar);
    }
  }
}

// Each step of the scroll-in waits ScrollDelay, then the next retrace.
TEST(ViewerScrollInOnce, EachStepWaitsTheScrollDelayThenARetrace) {
  Viewer v(Show{.page = PageRows(kScrollRows), .window_top = kScrollTop, .scroll_delay_ms = 50});
  ASSERT_FALSE(v.View(1, 1));
  std::vector<uint64_t> shown_at;
  for (const RecordedFrame& f : v.h.frontend.frames()) {
    if (shown_at.size() < static_cast<size_t>(PageRowAt(f.text, kScrollTop))) {
      shown_at.push_back(f.time_us);
    }
  }
  ASSERT_EQ(shown_at.size(), 4u);
  for (size_t i = 1; i < shown_at.size(); ++i) {
    EXPECT_GE(shown_at[i] - shown_at[i - 1], 50'000u);
    EXPECT_LT(shown_at[i] - shown_at[i - 1], 50'000u + 2 * kFrameUs);
  }
}

// Each step: the picture and the bar, then the delay, then the retrace, then
// the key test; the delay already shows the step's picture.
TEST(ViewerScrollInOnce, EachStepIsPictureThenDelayThenRetraceThenKeyTest) {
  Viewer v(Show{.page = PageRows(kScrollRows), .window_top = kScrollTop, .scroll_delay_ms = 50});
  v.h.frontend.set_log_waits(true);
  ASSERT_FALSE(v.View(1, 1));
  const auto& waits = v.h.frontend.waits();
  ASSERT_GE(waits.size(), 12u);
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    const WaitRecord& delay = waits[3 * step];
    ASSERT_EQ(delay.kind, WaitKind::kDelay);
    EXPECT_EQ(delay.delay_us, 50'000u);
    EXPECT_EQ(PageRowAt(delay.state.text, kScrollTop), step + 1);
    // Rows 9 to 12 of 12 in view: 15, 16.7, 18.3 and 20 of 20 pieces.
    EXPECT_EQ(BarAt(delay.state.text, 20), (std::array{15, 17, 18, 20}[step]));
    EXPECT_EQ(waits[3 * step + 1].kind, WaitKind::kRetrace);
    EXPECT_EQ(waits[3 * step + 2].kind, WaitKind::kKeyTest);
  }
}

// With the bar inside the window, what comes last stays on the screen: a
// redraw draws the bar first and the window over it; the scroll-in draws the
// window first and the bar over it.
TEST(ViewerBar, RedrawDrawsItBeforeTheWindowAndTheScrollInAfter) {
  for (const uint8_t scroll_in : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(scroll_in ? "scroll-in" : "redraw");
    Viewer v(Show{.page = PageRows(40), .window_top = 3, .bar_row = 10});
    v.h.frontend.set_log_waits(true);
    ASSERT_FALSE(v.View(1, scroll_in));
    const auto& waits = v.h.frontend.waits();
    const auto retrace = std::find_if(waits.begin(), waits.end(), [](const WaitRecord& w) {
      return w.kind == WaitKind::kRetrace;
    });
    ASSERT_NE(retrace, waits.end());
    if (scroll_in) {
      EXPECT_EQ(BarAt(retrace->state.text, 20, 10), 11) << "22 of 40 rows: 11 of 20 pieces";
    } else {
      EXPECT_EQ(BarAt(retrace->state.text, 20, 10), -1) << "the window covers the bar";
      EXPECT_EQ(Harness::RowText(retrace->state.text, 10).substr(29, 20), std::string(20, 'a' + 8));
    }
  }
}

// ---------------------------------------------------------------------------
// The order of fades, pictures and retraces.

// Each recorded frame as what it shows (F the frame, P a page row in the
// window, B the bar, - nothing) and its palette level; a run of frames with
// the same content and levels moving one way is one segment "FPB@0-63".
std::string FadeTrace(const Viewer& v, int first_row) {
  std::string trace;
  std::string last_tag;
  int first_level = -1;
  int last_level = -1;
  auto flush = [&] {
    if (last_tag.empty()) return;
    if (!trace.empty()) trace += ' ';
    trace += last_tag + "@" + std::to_string(first_level);
    if (last_level != first_level) trace += "-" + std::to_string(last_level);
  };
  for (const RecordedFrame& f : v.h.frontend.frames()) {
    std::string tag;
    if (IsFrameRow(f.text, 25)) tag += 'F';
    if (PageRowAt(f.text, first_row) != 0) tag += 'P';
    if (BarAt(f.text, 20) >= 0) tag += 'B';
    if (tag.empty()) tag = "-";
    int level = -1;
    for (int l = 0; l < 64 && level < 0; ++l) {
      DacPalette scaled;
      for (int i = 0; i < kDacBytes; ++i) {
        scaled[i] = static_cast<uint8_t>(v.h.player.palette.saved()[i] * l / 63);
      }
      if (scaled == f.dac) level = l;
    }
    const bool same_way =
        last_level == first_level || (level - last_level) * (last_level - first_level) >= 0;
    if (tag == last_tag && same_way) {
      last_level = level;
      continue;
    }
    flush();
    last_tag = tag;
    first_level = last_level = level;
  }
  flush();
  return trace;
}

TEST(ViewerFadeOrder, ScrollInFadesInFirstAndARedrawFadesInAfterThePicture) {
  struct Case {
    const char* name;
    uint8_t framed;
    uint8_t scroll_in;
    size_t bytes;
    const char* trace;
  };
  const Case cases[] = {
      {"FramedScrollIn", 1, 1, 100 * 160, "F@0-63 FPB@63"},
      {"FramedRedraw", 1, 0, 100 * 160, "FPB@0-63"},
      {"FramedShortScrollIn", 1, 1, 480, "F@0-63 FP@63"},
      {"UnframedScrollIn", 0, 1, 100 * 160, "-@0-63 P@63"},
      {"UnframedRedraw", 0, 0, 100 * 160, "P@0-63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v(Show{.page = PageBytes(c.bytes), .window_top = 3});
    v.FadeOutFirst();
    ASSERT_FALSE(v.View(c.framed, c.scroll_in));
    EXPECT_EQ(FadeTrace(v, c.framed ? 3 : 1), c.trace);
    EXPECT_FALSE(v.h.player.palette.faded());
    EXPECT_EQ(v.h.pc.Dac(), v.h.player.palette.saved());
  }
}

TEST(ViewerFadeOrder, FadeOnCloseFadesThePageOutThenClears) {
  for (const Key& leave : {kEsc, kEnter}) {
    Viewer v(Show{.page = PageRows(30), .fade_delay_ms = 20});
    Press(v.h, leave);
    ASSERT_TRUE(v.View(0, 0, 1));
    EXPECT_GE(v.h.frontend.now_us(), 64u * 20'000) << "each fade step waits FadeDelay";
    EXPECT_EQ(FadeTrace(v, 1), "P@63-0");
    EXPECT_TRUE(v.h.player.palette.faded());
    const std::vector<std::string> trace = {"ClearScreen", "FadeOut", "ClearScreen"};
    EXPECT_EQ(v.h.frontend.trace(), trace);
    EXPECT_TRUE(IsCleared(v.h.pc.Text()));
  }
}

// ---------------------------------------------------------------------------
// Ranges outside the data model and very long pages.

TEST(ViewerRange, AReversedRangeShowsNothingAndNoKeyScrolls) {
  for (const uint8_t framed : {uint8_t{0}, uint8_t{1}}) {
    for (const uint8_t scroll_in : {uint8_t{0}, uint8_t{1}}) {
      for (const bool negative : {false, true}) {
        SCOPED_TRACE(std::to_string(framed) + std::to_string(scroll_in) + std::to_string(negative));
        Viewer v(Show{.page = PageRows(60)});
        Script(v.h, {kDown, kEnd, kPgDn});
        const int32_t from = negative ? -10 : v.end;
        const int32_t to = negative ? -4000 : v.start;
        ASSERT_FALSE(v.ViewRange(from, to, framed, scroll_in));
        for (int row = 1; row <= kScreenRows; ++row) {
          EXPECT_EQ(PageRowAt(v.h.pc.Text(), row), 0) << "row " << row;
        }
        EXPECT_EQ(v.h.frontend.retraces(), scroll_in ? 0u : 1u);
      }
    }
  }
}

TEST(ViewerRange, AReversedFrameRangeDrawsNoFrame) {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  c.SetWindowTop(3);
  c.SetFrameStart(-10);
  c.SetFrameEnd(-4000);
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord framed;
  framed.SetFramed(1);
  b.SetPage(menu, b.AddItem(menu, framed), b.AddPicture(PageRows(30)));
  Harness h(b.Build());
  h.frontend.Key(key::kEnter).Key(key::kEsc).Key(key::kEsc);  // open the page, leave it, leave the menu
  ASSERT_EQ(h.Play().status, 0) << "no stop on the frame's range";
  bool page_framed = false;
  for (const RecordedFrame& f : h.frontend.frames()) {
    page_framed = page_framed || (PageRowAt(f.text, 3) == 1 &&
                                  Harness::RowText(f.text, 1) == std::string(kScreenColumns, ' '));
  }
  EXPECT_TRUE(page_framed);
}

TEST(ViewerRange, APageOfMoreThan65535RowsScrollsWhole) {
  constexpr int kRows = 65'600;
  Viewer v(Show{.page = PageRows(kRows)});
  Script(v.h, {kEnd, kDown, kPgDn});
  ASSERT_FALSE(v.View(0));
  EXPECT_EQ(PageRowAt(v.h.pc.Text(), 1), kRows - 24);
  EXPECT_EQ(PageRowAt(v.h.pc.Text(), 25), kRows);
  EXPECT_EQ(v.h.frontend.retraces(), 2u);

  Viewer framed(Show{.page = PageRows(kRows)});
  Script(framed.h, {kEnd, kPgUp});
  ASSERT_FALSE(framed.View(1));
  EXPECT_EQ(PageRowAt(framed.h.pc.Text(), 3), kRows - 21 - 22);
  EXPECT_EQ(BarAt(framed.h.pc.Text(), 20), 20);
}

// ---------------------------------------------------------------------------
// The intro and closing screens, framed, show their own titles.

TEST(ViewerTitles, FramedIntroAndClosingScreensShowTheirOwnTitles) {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  c.SetWindowTop(3);
  c.SetTitle1Pos(20, 1);
  c.SetTitle2Pos(50, 2);
  b.SetFrame(b.AddPicture(FramePicture()));
  for (const bool closing : {false, true}) {
    ItemRecord screen;
    screen.SetFramed(1);
    screen.SetTitle1(closing ? "closing one" : "intro one");
    screen.SetTitle2(closing ? "closing two" : "intro two");
    closing ? c.SetClosingScreen(screen) : c.SetIntroScreen(screen);
  }
  b.SetIntro(b.AddPicture(PageRows(5)));
  b.SetClosing(b.AddPicture(PageRows(7)));
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord quit;
  quit.SetAction(ItemAction::kQuit);
  quit.SetTitle1("item one");
  quit.SetTitle2("item two");
  b.AddItem(menu, quit);
  Harness h(b.Build());
  h.frontend.Key(key::kEsc).Key(key::kEnter).Key(key::kEsc);  // leave the intro, quit, leave the closing screen
  ASSERT_EQ(h.Play().status, 0);

  int intro_frames = 0;
  int closing_frames = 0;
  for (const RecordedFrame& f : h.frontend.frames()) {
    if (!IsFrameRow(f.text, 25)) continue;
    const std::string row1 = Harness::RowText(f.text, 1);
    const std::string row2 = Harness::RowText(f.text, 2);
    EXPECT_EQ(row1.find("item"), std::string::npos);
    if (row1.substr(19, 9) == "intro one" && row2.substr(49, 9) == "intro two") ++intro_frames;
    if (row1.substr(19, 11) == "closing one" && row2.substr(49, 11) == "closing two") {
      ++closing_frames;
    }
  }
  EXPECT_GT(intro_frames, 0);
  EXPECT_GT(closing_frames, 0);
}

}  // namespace
}  // namespace cellshow
