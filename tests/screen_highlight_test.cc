// A menu's selection bar found on a still screen, before any key has moved
// it: menus just drawn with the bar on their first, a middle and the last
// item, a frame and a status line in the bar's colour; and the screens that
// must name no row (pictures, pages of text, two rows either of which could
// be the bar). Then the demo presentation's own screens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen_highlight.h"
#include "tests/support/player_harness.h"
#include "tests/support/text_screens.h"

#ifndef CELLSHOW_DEMO_DATA
#error "CELLSHOW_DEMO_DATA names the demo's data file"
#endif

namespace cellshow {
namespace {

constexpr uint8_t kBack = 0x17;   // the picture behind the menu
constexpr uint8_t kLabel = 0x1F;  // white on blue
constexpr uint8_t kBar = 0x4F;    // white on red
constexpr int kFirstRow = 5;
constexpr int kLabelColumn = 10;
constexpr int kLabelWidth = 12;
constexpr int kLabelEnd = kLabelColumn + kLabelWidth;

TextScreen Screen(uint8_t attr) { return testing::BlankScreen(attr); }

void Write(TextScreen& screen, int row, int column, const std::string& text, uint8_t attr) {
  testing::WriteCells(screen, row, column, text, attr);
}

std::string Padded(std::string text) {
  text.resize(kLabelWidth, ' ');
  return text;
}

// `items` labels on every other row from row 5, the bar on `selected`, with
// a line of help at the bottom.
TextScreen Menu(int items, int selected, uint8_t help_attr = 0x70) {
  TextScreen screen = Screen(kBack);
  const char* names[] = {"Start", "Pictures", "Settings", "About", "Quit", "Help"};
  for (int i = 0; i < items; ++i) {
    Write(screen, kFirstRow + 2 * i, kLabelColumn, Padded(std::string(" ") + names[i]),
          i == selected ? kBar : kLabel);
  }
  Write(screen, 24, 0, std::string(80, ' '), help_attr);
  Write(screen, 24, 1, "Up, Down: choose an item   Enter: open it   Esc: leave", help_attr);
  return screen;
}

// The labels inside a box drawn in double lines: the box's inside in the
// labels' attribute, its border in `border`.
TextScreen BoxedMenu(int selected, uint8_t border) {
  TextScreen screen = Screen(0x08);
  const int left = kLabelColumn - 2;
  const int right = kLabelEnd + 1;
  for (int row = 3; row <= 15; ++row) {
    const bool edge = row == 3 || row == 15;
    Write(screen, row, left, edge ? "\xC9" : "\xBA", border);
    Write(screen, row, left + 1,
          std::string(static_cast<size_t>(right - left - 1), edge ? '\xCD' : ' '),
          edge ? border : kLabel);
    Write(screen, row, right, edge ? "\xBB" : "\xBA", border);
  }
  const char* names[] = {"New game", "Load game", "Options", "Quit"};
  for (int i = 0; i < 4; ++i) {
    Write(screen, 5 + 2 * i, kLabelColumn, Padded(std::string(" ") + names[i]),
          i == selected ? kBar : kLabel);
  }
  return screen;
}

// Blocks and shades in bands of colour, and a caption in a colour of its own.
TextScreen Picture() {
  TextScreen screen = Screen(0x00);
  const char shades[] = "\xB0\xB1\xB2\xDB";
  for (int row = 0; row < kScreenRows - 1; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const char shade[] = {shades[(row + column / 7) % 4], '\0'};
      Write(screen, row, column, shade, static_cast<uint8_t>(0x10 * (row / 5) + 1 + column / 20));
    }
  }
  Write(screen, 24, 30, " Sunset, 1994 ", 0x4E);
  return screen;
}

const char* const kText[] = {
    "The player shows a picture of any number of rows in a window, and the",
    "user scrolls it by rows and by windowfuls. A page can scroll itself in",
    "when it opens, a row at a time, and fade out when it closes. Any page",
    "can be exported from its menu item or while it is shown, to a numbered",
    "file, either as the screen's cells or as plain text.",
};

// A page of text under a title: `title` at (row 2, `column`) in inverse
// colours, across the whole row or only as wide as itself.
enum class TitleBar { kWholeRow, kOwnWidth };
TextScreen Page(const std::string& title, int column, TitleBar bar) {
  TextScreen screen = Screen(0x07);
  if (bar == TitleBar::kWholeRow) Write(screen, 2, 0, std::string(80, ' '), 0x70);
  Write(screen, 2, column, title, 0x70);
  for (int i = 0; i < 5; ++i) Write(screen, 4 + i, 0, kText[i], 0x07);
  return screen;
}

// A list of short lines under a title bar across the row, the title's
// text where the lines begin: a table of contents.
TextScreen Contents() {
  TextScreen screen = Screen(0x07);
  Write(screen, 2, 0, std::string(80, ' '), 0x70);
  Write(screen, 2, 4, "Contents", 0x70);
  const char* lines[] = {"Menus", "Pages", "Pictures", "Exports"};
  for (int i = 0; i < 4; ++i) Write(screen, 4 + i, 4, lines[i], 0x07);
  return screen;
}

// Two menus on one screen, one above the other, each with its bar.
TextScreen TwoMenus() {
  TextScreen screen = Menu(3, 1);
  const char* names[] = {"Easy", "Hard", "Back"};
  for (int i = 0; i < 3; ++i) {
    Write(screen, 14 + 2 * i, 40, Padded(std::string(" ") + names[i]), i == 0 ? kBar : kLabel);
  }
  return screen;
}

TEST(StillHighlightTest, AMenuJustDrawnShowsItsBar) {
  TextScreen two_bars = Menu(5, 1);
  Write(two_bars, kFirstRow + 6, kLabelColumn, Padded(" About"), 0x2F);
  TextScreen bar_twice = Menu(5, 1);
  Write(bar_twice, kFirstRow + 6, kLabelColumn, Padded(" About"), kBar);
  TextScreen inked = Menu(5, 2);
  Write(inked, kFirstRow + 4, kLabelColumn, Padded(" Settings"), 0x1E);
  TextScreen band = Menu(5, 1);
  for (int row = 17; row < 24; ++row) Write(band, row, 0, std::string(80, ' '), kBar);
  TextScreen beside = Menu(5, 2);
  Write(beside, kFirstRow + 4, 40, "Esc: back", kBack);
  const struct {
    const char* what;
    TextScreen screen;
    int want_row;  // kNoRow: none
  } cases[] = {
      {"the bar on the first item", Menu(5, 0), kFirstRow},
      {"on a middle one", Menu(5, 2), kFirstRow + 4},
      {"on the last", Menu(5, 4), kFirstRow + 8},
      {"a help line in the bar's colour", Menu(5, 2, kBar), kFirstRow + 4},
      {"in a box whose border is the bar's colour", BoxedMenu(0, kBar), 5},
      {"the box, the bar on its last item", BoxedMenu(3, kBar), 11},
      {"two labels: either could be the bar", Menu(2, 0), kNoRow},
      {"two rows in colours of their own", two_bars, kNoRow},
      {"two rows in the bar's colour", bar_twice, kNoRow},
      {"words beside the bar on its row", beside, kNoRow},
      {"a line in another ink, on the labels' background", inked, kNoRow},
      {"the bar's colour as common below the menu", band, kNoRow},
      {"two menus, each with its bar", TwoMenus(), kNoRow},
      {"a list under a title across the row", Contents(), kNoRow},
      {"a picture with a caption", Picture(), kNoRow},
      {"a page of text under a title", Page(" About pages ", 30, TitleBar::kWholeRow), kNoRow},
      {"under a title as wide as itself", Page(" About pages ", 30, TitleBar::kOwnWidth), kNoRow},
      {"under a title where its lines begin", Page("About pages", 0, TitleBar::kOwnWidth), kNoRow},
      {"under one over the lines' second words", Page("About pages", 4, TitleBar::kOwnWidth),
       kNoRow},
      {"a blank screen", Screen(0x07), kNoRow},
  };
  for (const auto& c : cases) {
    const Highlight got = FindStillHighlight(c.screen);
    EXPECT_EQ(got.row, c.want_row)
        << c.what << ": [" << got.first_column << ", " << got.end_column << ")";
    if (c.want_row != kNoRow && got.row == c.want_row) {
      EXPECT_EQ(got.first_column, kLabelColumn) << c.what;
      EXPECT_EQ(got.end_column, kLabelEnd) << c.what;
    }
  }
}

// The demo's screens on the way through it: its menus as they are first
// drawn and after a key, its pages and pictures.
TEST(StillHighlightTest, TheDemosMenusShowTheirBarsAndItsPagesNone) {
  const struct {
    const char* what;
    const char* keys;  // E: Enter, D: Down
    int want_row;
  } cases[] = {
      {"the intro", "", kNoRow},
      {"the main menu just drawn", "E", 7},
      {"its third item", "EDD", 11},
      {"Quit, in a bar of another colour", "EDDDDD", 17},
      {"the gallery just drawn", "EDE", 8},
      {"the settings just drawn", "EDDDE", 7},
      {"the tour: a page in its frame, titled", "EE", kNoRow},
      {"a picture in the frame", "EDEE", kNoRow},
      {"another, its status line in the main menu's bar colour", "EDEDEE", kNoRow},
      {"the character set: a page of text", "EDDDDE", kNoRow},
      // Each label writes its own random colours: no telling its bar.
      {"the colour codes menu", "EDDE", kNoRow},
  };
  for (const auto& c : cases) {
    testing::Harness h(testing::ReadFile(CELLSHOW_DEMO_DATA));
    for (const char* k = c.keys; *k != '\0'; ++k) {
      if (*k == 'E') h.frontend.Key(key::kEnter);
      if (*k == 'D') h.frontend.Extended(scan::kDown);
    }
    EXPECT_THROW(h.Play(), ScriptExhausted) << c.what;
    ASSERT_FALSE(h.frontend.frames().empty()) << c.what;
    const TextScreen& screen = h.frontend.frames().back().text;
    const Highlight got = FindStillHighlight(screen);
    EXPECT_EQ(got.row, c.want_row) << c.what << "\n" << testing::Harness::ScreenText(screen);
    if (c.want_row != kNoRow && got.row == c.want_row) {
      // The selected label's cells, as the manifest places them (column 26).
      EXPECT_EQ(got.first_column, 25) << c.what;
      EXPECT_EQ(got.end_column, 50) << c.what;
    }
  }
}

}  // namespace
}  // namespace cellshow
