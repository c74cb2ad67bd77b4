// The menu loop on the scripted front end: every key of the menu, every item
// action, the fade on Enter, and the menus the Parts leave open (empty menus,
// menu numbers that name no menu, no menus at all).

#include "navigation/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "console/screen.h"
#include "platform/keys.h"
#include "presentation/loader.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

// Each menu's background carries "mN row RR" at column 72 of every row, so the
// screen says which menu is shown and how far it has scrolled.
constexpr int kMarkerColumn = 72;

std::vector<uint8_t> Background(int menu) {
  std::vector<uint8_t> cells(kScreenBytes);
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells[i] = '.';
    cells[i + 1] = 0x1E;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    char marker[16];
    std::snprintf(marker, sizeof marker, "m%d row %02d", menu, row);
    for (int i = 0; marker[i] != 0; ++i) {
      cells[(row - 1) * kRowBytes + (kMarkerColumn - 1 + i) * 2] = static_cast<uint8_t>(marker[i]);
    }
  }
  return cells;
}

std::vector<uint8_t> PagePicture() {
  std::vector<uint8_t> cells(kScreenBytes, 0x07);
  for (int row = 1; row <= kScreenRows; ++row) {
    char text[16];
    std::snprintf(text, sizeof text, "page row %02d", row);
    for (int c = 0; c < kScreenColumns; ++c) {
      const char ch = c < 11 ? text[c] : ' ';
      cells[(row - 1) * kRowBytes + c * 2] = static_cast<uint8_t>(ch);
    }
  }
  return cells;
}

// Item k's labels, "  007" and "> 007", sit in columns of 24 rows from row 2,
// so a menu of 200 items still fits on the screen.
int LabelColumn(int index) { return 1 + 8 * ((index - 1) / 24); }
int LabelRow(int index) { return 2 + (index - 1) % 24; }

// With `probe` set, item 1's normal label first writes a blank into the last
// cell of the screen, which scrolls the screen up one row: every pass of the
// label writer then shows as one row of scrolling.
ItemRecord MenuItem(int index, uint8_t action, bool probe) {
  char normal[40];
  char selected[40];
  std::snprintf(selected, sizeof selected, "> %03d", index);
  std::snprintf(normal, sizeof normal, "  %03d", index);
  std::string normal_label = normal;
  if (probe && index == 1) {
    char back[16];
    std::snprintf(back, sizeof back, "|XY%02d%02d", LabelColumn(1), LabelRow(1));
    normal_label = "|XY8025 " + std::string(back) + normal;
  }
  ItemRecord item;
  item.SetLabelNormal(normal_label);
  item.SetLabelSelected(selected);
  item.SetLabelCol(static_cast<uint8_t>(LabelColumn(index)));
  item.SetLabelRow(static_cast<uint8_t>(LabelRow(index)));
  item.SetAction(action);
  return item;
}

MenuRecord Menu(uint8_t number, uint8_t parent, uint8_t fade_on_select = 0) {
  MenuRecord m;
  m.SetNumber(number);
  m.SetParent(parent);
  m.SetFadeOnSelect(fade_on_select);
  return m;
}

// Adds a menu whose items all have `action` unless `actions` names theirs.
int AddMenu(DataFileBuilder& b, const MenuRecord& record, const std::vector<uint8_t>& actions,
            bool probe = false) {
  const int menu = b.AddMenu(record);
  b.SetBackground(menu, b.AddPicture(Background(menu)));
  for (size_t i = 0; i < actions.size(); ++i) {
    const int index = b.AddItem(menu, MenuItem(static_cast<int>(i + 1), actions[i], probe));
    if (actions[i] == static_cast<uint8_t>(ItemAction::kShowPage)) {
      b.SetPage(menu, index, b.AddPicture(PagePicture()));
    }
  }
  return menu;
}

std::vector<uint8_t> Actions(int count, uint8_t action) {
  return std::vector<uint8_t>(static_cast<size_t>(count), action);
}

constexpr uint8_t A(ItemAction action) { return static_cast<uint8_t>(action); }
constexpr uint8_t kNoAction = 200;

// Loads the presentation as Run does before the menus, starting in `menu`.
void Load(Harness& h, uint8_t menu = 1) {
  h.player.export_counter = 1;
  h.player.current_menu = menu;
  ReadNameTrailer(h.player);
  LoadPresentation(h.player);
}

// Runs the menu loop: true when it returned, false when it was left waiting for
// a key the script does not hold (the screen then shows that moment).
bool LoopReturns(Harness& h, uint8_t first_item = 1) {
  try {
    MenuLoop(h.player, first_item);
    return true;
  } catch (const ScriptExhausted&) {
    return false;
  }
}

struct Key {
  uint8_t byte = 0;
  uint8_t scan = 0;
};
constexpr Key kDown{0, scan::kDown}, kUp{0, scan::kUp}, kLeft{0, scan::kLeft},
    kRight{0, scan::kRight}, kHome{0, scan::kHome}, kEnd{0, scan::kEnd}, kPgDn{0, scan::kPgDn},
    kF1{0, scan::kF1}, kEnter{key::kEnter, 0}, kEsc{key::kEsc, 0};
constexpr Key Plain(char c) { return {static_cast<uint8_t>(c), 0}; }

void Script(Harness& h, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    if (k.byte == 0) {
      h.frontend.Extended(k.scan);
    } else {
      h.frontend.Key(k.byte);
    }
  }
}

// The item whose selected label is on screen (rows 2 to 25; row 1 may hold
// labels scrolled up by the probe); 0 for none, -1 for more than one.
int SelectedItem(const TextScreen& screen) {
  int found = 0;
  for (int row = 2; row <= kScreenRows; ++row) {
    const std::string text = Harness::RowText(screen, row);
    for (size_t at = text.find("> "); at != std::string::npos; at = text.find("> ", at + 1)) {
      if (at + 5 > text.size()) continue;
      if (found != 0) return -1;
      found = std::stoi(text.substr(at + 2, 3));
    }
  }
  return found;
}

// The menu whose background is on screen, from its marker on row 1; 0 for none.
int ShownMenu(const TextScreen& screen) {
  const std::string marker = Harness::RowText(screen, 1).substr(kMarkerColumn - 1);
  if (marker.size() < 9 || marker[0] != 'm') return 0;
  return marker[1] - '0';
}

// Label passes since the background was painted, as the probe scrolled it.
int LabelPasses(const TextScreen& screen) {
  const std::string marker = Harness::RowText(screen, 1).substr(kMarkerColumn - 1, 9);
  if (marker.substr(2, 4) != " row") return -1;
  return std::stoi(marker.substr(7, 2)) - 1;
}

bool IsDark(const DacPalette& dac) {
  for (const uint8_t c : dac) {
    if (c != 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Cursor keys.

struct CursorCase {
  const char* name;
  int items;
  uint8_t wrap;
  std::vector<Key> keys;
  int selected;
  int passes;  // label passes since the background, the first one included
};

class MenuCursorKeys : public ::testing::TestWithParam<CursorCase> {};

TEST_P(MenuCursorKeys, MoveTheSelectionAndRewriteTheLabelsOnlyOnAMove) {
  const CursorCase& c = GetParam();
  DataFileBuilder b;
  b.config().SetWrapAround(c.wrap);
  AddMenu(b, Menu(1, 1), Actions(c.items, kNoAction), /*probe=*/true);
  Harness h(b.Build());
  Load(h);
  Script(h, c.keys);
  ASSERT_FALSE(LoopReturns(h));
  EXPECT_EQ(SelectedItem(h.pc.Text()), c.selected);
  EXPECT_EQ(LabelPasses(h.pc.Text()), c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuCursorKeys,
    ::testing::Values(CursorCase{"FirstPass", 3, 0, {}, 1, 1},
                      CursorCase{"DownMoves", 3, 0, {kDown}, 2, 2},
                      CursorCase{"RightIsDown", 3, 0, {kRight, kRight}, 3, 3},
                      CursorCase{"UpMoves", 3, 0, {kDown, kDown, kUp}, 2, 4},
                      CursorCase{"LeftIsUp", 3, 0, {kEnd, kLeft}, 2, 3},
                      CursorCase{"DownOnLastStaysWithoutWrap", 3, 0, {kEnd, kDown}, 3, 2},
                      CursorCase{"DownOnLastWraps", 3, 1, {kEnd, kDown}, 1, 3},
                      CursorCase{"UpOnFirstStaysWithoutWrap", 3, 0, {kUp, kLeft}, 1, 1},
                      CursorCase{"UpOnFirstWraps", 3, 1, {kUp}, 3, 2},
                      CursorCase{"HomeOnFirstDoesNothing", 3, 1, {kHome}, 1, 1},
                      CursorCase{"EndOnLastDoesNothing", 3, 1, {kEnd, kEnd}, 3, 2},
                      CursorCase{"HomeFromLast", 3, 0, {kEnd, kHome}, 1, 3},
                      CursorCase{"EndIgnoresWrap", 3, 1, {kDown, kEnd}, 3, 3},
                      CursorCase{"OneItemWrapRewrites", 1, 1, {kDown, kUp}, 1, 3},
                      CursorCase{"OneItemNoWrapStays", 1, 0, {kDown, kUp, kHome, kEnd}, 1, 1},
                      CursorCase{"OtherScanCodesAndLetters",
                                 3,
                                 1,
                                 {kPgDn, kF1, Plain('x'), Plain('P'), Plain('H')},
                                 1,
                                 1},
                      // Above 127 items a signed comparison would go wrong.
                      CursorCase{"ManyItemsUpWraps", 200, 1, {kUp}, 200, 2},
                      CursorCase{"ManyItemsDownWraps", 200, 1, {kEnd, kDown, kDown}, 2, 4},
                      CursorCase{"ManyItemsDownStops", 200, 0, {kEnd, kUp, kDown, kDown}, 200, 4}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The first item selected, and the selection kept in the player, for a tool
// that restarts a presentation where its author was.

struct FirstItemCase {
  const char* name;
  uint8_t menu;
  uint8_t first_item;
  std::vector<Key> keys;
  int selected;  // on screen and in current_item
  int menu_after;
};

class MenuFirstItem : public ::testing::TestWithParam<FirstItemCase> {};

// Menu 1 has three items, the third opening menu 2; menu 2 has two.
TEST_P(MenuFirstItem, StartsThereAndKeepsTheSelectionInThePlayer) {
  const FirstItemCase& c = GetParam();
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), {kNoAction, kNoAction, A(ItemAction::kOpenMenu)});
  b.item(1, 3).SetTargetMenu(2);
  AddMenu(b, Menu(2, 1), Actions(2, kNoAction));
  Harness h(b.Build());
  Load(h, c.menu);
  Script(h, c.keys);
  ASSERT_FALSE(LoopReturns(h, c.first_item));
  EXPECT_EQ(SelectedItem(h.pc.Text()), c.selected);
  EXPECT_EQ(h.player.current_item, c.selected);
  EXPECT_EQ(h.player.current_menu, c.menu_after);
  EXPECT_EQ(ShownMenu(h.pc.Text()), c.menu_after);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuFirstItem,
    ::testing::Values(FirstItemCase{"TheItemAsked", 1, 2, {}, 2, 1},
                      FirstItemCase{"TheLastItem", 1, 3, {}, 3, 1},
                      FirstItemCase{"PastTheItemsIsTheFirst", 1, 4, {}, 1, 1},
                      FirstItemCase{"ZeroIsTheFirst", 1, 0, {}, 1, 1},
                      FirstItemCase{"MovesFromThere", 1, 2, {kUp}, 1, 1},
                      FirstItemCase{"PastASubmenusItemsIsTheFirst", 2, 3, {}, 1, 2},
                      FirstItemCase{"AnotherMenuStartsAtItsFirst", 1, 3, {kEnter, kDown}, 2, 2},
                      FirstItemCase{"BackToTheParentAtItsFirst", 2, 2, {kEsc}, 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Enter on each action.

struct ActionCase {
  const char* name;
  uint8_t start_menu;
  uint8_t action;
  uint8_t target;  // TargetMenu of an OpenMenu item
  bool returns;
  int menu_after;  // CurrentMenu and the background shown
  int passes;      // label passes since the background; a repaint starts again at 1
};

class MenuEnter : public ::testing::TestWithParam<ActionCase> {};

// Menus: 1 and 2 are top menus, 3 belongs to 2, 4 names a parent that does
// not exist. Item 1 carries the action; Down and Up come before Enter, so a
// repaint shows as the label passes starting again.
TEST_P(MenuEnter, CarriesOutTheSelectedItemsAction) {
  const ActionCase& c = GetParam();
  DataFileBuilder b;
  for (const int number : {1, 2, 3, 4}) {
    const auto parent = static_cast<uint8_t>(number == 3 ? 2 : number == 4 ? 9 : number);
    const bool is_start = number == c.start_menu;
    AddMenu(b, Menu(static_cast<uint8_t>(number), parent),
            {is_start ? c.action : kNoAction, kNoAction}, is_start);
  }
  if (c.action == A(ItemAction::kOpenMenu)) b.item(c.start_menu, 1).SetTargetMenu(c.target);
  Harness h(b.Build());
  Load(h, c.start_menu);
  Script(h, {kDown, kUp, kEnter});
  EXPECT_EQ(LoopReturns(h), c.returns);
  EXPECT_EQ(h.player.current_menu, c.menu_after);
  if (c.returns) return;
  EXPECT_EQ(ShownMenu(h.pc.Text()), c.menu_after);
  EXPECT_EQ(SelectedItem(h.pc.Text()), 1);
  if (c.passes > 0) {
    EXPECT_EQ(LabelPasses(h.pc.Text()), c.passes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuEnter,
    ::testing::Values(
        ActionCase{"OpenMenu", 1, A(ItemAction::kOpenMenu), 3, false, 3, 0},
        ActionCase{"OpenMenuZeroDoesNothing", 1, A(ItemAction::kOpenMenu), 0, false, 1, 3},
        ActionCase{"OpenMenuPastCountDoesNothing", 1, A(ItemAction::kOpenMenu), 5, false, 1, 3},
        ActionCase{"OpenMenu255DoesNothing", 1, A(ItemAction::kOpenMenu), 255, false, 1, 3},
        ActionCase{"ParentMenu", 3, A(ItemAction::kParentMenu), 0, false, 2, 0},
        ActionCase{"ParentMenuOnTopReopensIt", 1, A(ItemAction::kParentMenu), 0, false, 1, 1},
        ActionCase{"ParentMenuToNoMenuDoesNothing", 4, A(ItemAction::kParentMenu), 0, false, 4, 3},
        ActionCase{"Quit", 3, A(ItemAction::kQuit), 0, true, 3, 0},
        ActionCase{"ToggleRedrawsNothing", 1, A(ItemAction::kToggleWrap), 0, false, 1, 3},
        ActionCase{"Action8DoesNothing", 1, 8, 0, false, 1, 3},
        ActionCase{"Action255DoesNothing", 1, 255, 0, false, 1, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MenuEnter, ShowPageOpensTheViewerOnTheItemsPage) {
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), {kNoAction, A(ItemAction::kShowPage)});
  Harness h(b.Build());
  Load(h);
  Script(h, {kDown, kEnter});
  ASSERT_FALSE(LoopReturns(h));
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 11), "page row 01");
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 25).substr(0, 11), "page row 25");
}

// A framed page carries the titles of the item that opened it, whichever it
// is, and the flags of that item.
TEST(MenuEnter, AFramedPageShowsTheSelectedItemsTitles) {
  DataFileBuilder b;
  b.config().SetWindowTop(3);
  b.config().SetTitle1Pos(20, 1);
  b.config().SetTitle2Pos(50, 2);
  AddMenu(b, Menu(1, 1), Actions(3, A(ItemAction::kShowPage)));
  for (int i = 1; i <= 3; ++i) {
    b.item(1, i).SetTitle1("first of " + std::to_string(i));
    b.item(1, i).SetTitle2("second of " + std::to_string(i));
    b.item(1, i).SetFramed(i == 2 ? 1 : 0);
  }
  Harness h(b.Build());
  Load(h);
  Script(h, {kDown, kEnter});
  ASSERT_FALSE(LoopReturns(h));
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(19, 10), "first of 2");
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 2).substr(49, 11), "second of 2");
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 3).substr(0, 11), "page row 01") << "framed";
}

// After a page the menu is repainted, faded back in when the page faded out on
// closing, and the item that opened the page is still the selected one.
TEST(MenuEnter, AfterAPageTheMenuReturnsWithTheSameItemSelected) {
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), {kNoAction, kNoAction, A(ItemAction::kShowPage)});
  b.item(1, 3).SetFadeOnClose(1);
  Harness h(b.Build());
  Load(h);
  Script(h, {kEnd, kEnter, kEsc});
  ASSERT_FALSE(LoopReturns(h));
  EXPECT_EQ(ShownMenu(h.pc.Text()), 1);
  EXPECT_EQ(SelectedItem(h.pc.Text()), 3);
  EXPECT_EQ(h.pc.Dac(), h.player.palette.saved());
  EXPECT_FALSE(h.player.palette.faded());
  const std::vector<std::string> trace = {"ClearScreen", "ClearScreen", "FadeOut",
                                          "ClearScreen", "ClearScreen", "FadeIn"};
  EXPECT_EQ(h.frontend.trace(), trace);
  // The background fades in before any label is written.
  int fade_in_frames = 0;
  for (const RecordedFrame& f : h.frontend.frames()) {
    if (ShownMenu(f.text) != 1 || f.dac == h.player.palette.saved()) continue;
    ++fade_in_frames;
    EXPECT_EQ(SelectedItem(f.text), 0) << "label written during the fade-in";
  }
  EXPECT_GE(fade_in_frames, 63);
}

// ---------------------------------------------------------------------------
// Toggles.

struct ToggleCase {
  ItemAction action;
  uint8_t (ConfigRecord::*get)() const;
  void (ConfigRecord::*set)(uint8_t);
};

class MenuToggle
    : public ::testing::TestWithParam<std::tuple<ToggleCase, uint8_t /*before*/, int /*presses*/>> {
};

TEST_P(MenuToggle, FlipsItsFlagToZeroOrOne) {
  const auto& [t, before, presses] = GetParam();
  DataFileBuilder b;
  (b.config().*t.set)(before);
  AddMenu(b, Menu(1, 1), {A(t.action)});
  Harness h(b.Build());
  Load(h);
  const bool bright_before = h.pc.BrightBackground();
  const uint16_t shape_before = h.pc.CursorShape();
  for (int i = 0; i < presses; ++i) h.frontend.Key(key::kEnter);
  ASSERT_FALSE(LoopReturns(h));

  const uint8_t once = before == 0 ? 1 : 0;
  const uint8_t expected = presses % 2 == 1 ? once : static_cast<uint8_t>(1 - once);
  EXPECT_EQ((h.player.config.*t.get)(), expected);
  // Only ToggleBrightBack changes the screen, at once.
  if (t.action == ItemAction::kToggleBrightBack) {
    EXPECT_EQ(h.pc.BrightBackground(), expected != 0);
  } else {
    EXPECT_EQ(h.pc.BrightBackground(), bright_before);
  }
  EXPECT_EQ(h.pc.CursorShape(), shape_before);
}

const ToggleCase kToggles[] = {
    {ItemAction::kToggleWrap, &ConfigRecord::WrapAround, &ConfigRecord::SetWrapAround},
    {ItemAction::kToggleIdle, &ConfigRecord::IdleRelease, &ConfigRecord::SetIdleRelease},
    {ItemAction::kToggleBrightBack, &ConfigRecord::BrightBack, &ConfigRecord::SetBrightBack},
    {ItemAction::kToggleCursor, &ConfigRecord::CursorVisible, &ConfigRecord::SetCursorVisible},
};

INSTANTIATE_TEST_SUITE_P(Menu, MenuToggle,
                         ::testing::Combine(::testing::ValuesIn(kToggles),
                                            ::testing::Values<uint8_t>(0, 2, 255),
                                            ::testing::Values(1, 2)),
                         [](const auto& p) {
                           return "Action" +
                                  std::to_string(static_cast<int>(std::get<0>(p.param).action)) +
                                  "From" + std::to_string(std::get<1>(p.param)) + "Pressed" +
                                  std::to_string(std::get<2>(p.param));
                         });

// ---------------------------------------------------------------------------
// B and T.

struct ExportKeyCase {
  const char* name;
  uint8_t action;
  char key;
  const char* file;  // "" for none
};

class MenuExportKeys : public ::testing::TestWithParam<ExportKeyCase> {};

TEST_P(MenuExportKeys, ExportOnlyTheSelectedShowPageItemAndRedrawNothing) {
  const ExportKeyCase& c = GetParam();
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), {kNoAction, c.action}, /*probe=*/true);
  Harness h(b.Build());
  Load(h);
  Script(h, {kDown, Plain(c.key)});
  ASSERT_FALSE(LoopReturns(h));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name != "SHOW.DAT" && name != "player") files.push_back(name);
  }
  const std::string expected_file = c.file;
  EXPECT_EQ(files, expected_file.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{expected_file});
  EXPECT_EQ(h.player.export_counter, expected_file.empty() ? 1 : 2);
  if (!expected_file.empty()) {
    EXPECT_EQ(testing::ReadFile(h.dir / expected_file).size(),
              expected_file.ends_with(".bin") ? 4000u : 2050u);
  }
  EXPECT_EQ(LabelPasses(h.pc.Text()), 2);
  EXPECT_EQ(SelectedItem(h.pc.Text()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuExportKeys,
    ::testing::Values(ExportKeyCase{"UpperB", A(ItemAction::kShowPage), 'B', "SHOW1.bin"},
                      ExportKeyCase{"LowerB", A(ItemAction::kShowPage), 'b', "SHOW1.bin"},
                      ExportKeyCase{"UpperT", A(ItemAction::kShowPage), 'T', "SHOW1.txt"},
                      ExportKeyCase{"LowerT", A(ItemAction::kShowPage), 't', "SHOW1.txt"},
                      ExportKeyCase{"BOnOpenMenu", A(ItemAction::kOpenMenu), 'B', ""},
                      ExportKeyCase{"TOnQuit", A(ItemAction::kQuit), 'T', ""},
                      ExportKeyCase{"bOnToggle", A(ItemAction::kToggleWrap), 'b', ""},
                      ExportKeyCase{"OtherLetter", A(ItemAction::kShowPage), 'x', ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Esc.

struct EscCase {
  const char* name;
  uint8_t start_menu;
  bool returns;
  int menu_after;
};

class MenuEsc : public ::testing::TestWithParam<EscCase> {};

// Menus: 1 a top menu that fades on select, 2 belongs to 1, 3 names parent 0,
// 4 names parent 9 of 4 menus. Esc comes after Down, so the selection shows it
// goes back to item 1.
TEST_P(MenuEsc, GoesToTheParentOrEndsTheLoop) {
  const EscCase& c = GetParam();
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1, /*fade_on_select=*/1), Actions(2, kNoAction));
  AddMenu(b, Menu(2, 1), Actions(2, kNoAction));
  AddMenu(b, Menu(3, 0), Actions(2, kNoAction));
  AddMenu(b, Menu(4, 9), Actions(2, kNoAction));
  Harness h(b.Build());
  Load(h, c.start_menu);
  Script(h, {kDown, kEsc});
  EXPECT_EQ(LoopReturns(h), c.returns);
  EXPECT_EQ(h.player.current_menu, c.menu_after);
  // No fade on Esc, not even in a menu that fades on select.
  EXPECT_EQ(h.pc.Dac(), h.player.palette.saved());
  EXPECT_FALSE(h.player.palette.faded());
  if (c.returns) {
    EXPECT_EQ(SelectedItem(h.pc.Text()), 2) << "the screen is left as it was";
  } else {
    EXPECT_EQ(ShownMenu(h.pc.Text()), c.menu_after);
    EXPECT_EQ(SelectedItem(h.pc.Text()), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuEsc,
                         ::testing::Values(EscCase{"TopMenuEnds", 1, true, 1},
                                           EscCase{"SubmenuGoesToParent", 2, false, 1},
                                           EscCase{"ParentZeroEnds", 3, true, 3},
                                           EscCase{"ParentPastCountEnds", 4, true, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Menus outside the data model.

TEST(MenuEmpty, ShowsItsBackgroundAndOnlyEscActs) {
  DataFileBuilder b;
  b.config().SetWrapAround(1);
  AddMenu(b, Menu(1, 1), Actions(2, A(ItemAction::kShowPage)));
  AddMenu(b, Menu(2, 1, /*fade_on_select=*/1), {});
  const std::vector<Key> inert = {kEnter, Plain('B'), Plain('t'), kDown, kUp, kEnd, kHome, kRight};
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "then Esc" : "inert keys");
    Harness h(b.Build());
    Load(h, 2);
    Script(h, inert);
    if (esc) Script(h, {kEsc});
    ASSERT_FALSE(LoopReturns(h));
    if (esc) {
      EXPECT_EQ(h.player.current_menu, 1);
      EXPECT_EQ(ShownMenu(h.pc.Text()), 1);
      EXPECT_EQ(SelectedItem(h.pc.Text()), 1);
    } else {
      const std::vector<uint8_t> shown(h.pc.Text().begin(), h.pc.Text().end());
      EXPECT_EQ(shown, Background(2));  // no label at all
      EXPECT_EQ(h.pc.Dac(), h.player.palette.saved());
      EXPECT_EQ(h.player.export_counter, 1);
      EXPECT_FALSE(std::filesystem::exists(h.dir / "SHOW1.bin"));
      EXPECT_FALSE(std::filesystem::exists(h.dir / "SHOW1.txt"));
    }
  }
}

TEST(MenuEmpty, EscOnAnEmptyTopMenuEndsTheLoop) {
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), {});
  Harness h(b.Build());
  Load(h);
  Script(h, {kDown, kEsc});
  EXPECT_TRUE(LoopReturns(h));
}

// Background ranges outside the data model: a reversed one, even from before
// the start of the file, shows nothing; a longer one fills just the screen.
TEST(MenuBackground, AReversedRangeShowsNothingAndALongOneFillsTheScreen) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t end;
  };
  const Case cases[] = {{"Reversed", 5000, 600},
                        {"ReversedBeforeTheFile", -10, -4000},
                        {"EmptyBeforeTheFile", -10, -10},
                        {"LongerThanAScreen", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileBuilder b;
    const bool long_one = c.start == 0;
    MenuRecord record = Menu(1, 1);
    record.SetBackStart(c.start);
    record.SetBackEnd(c.end);
    const int menu = b.AddMenu(record);
    b.AddItem(menu, MenuItem(1, kNoAction, false));
    std::vector<uint8_t> picture = Background(1);
    if (long_one) {
      picture.insert(picture.end(), kRowBytes, 'z');
      b.SetBackground(menu, b.AddPicture(picture));
    }
    Harness h(b.Build());
    Load(h);
    ASSERT_FALSE(LoopReturns(h));
    EXPECT_EQ(SelectedItem(h.pc.Text()), 1);
    for (int row = 3; row <= kScreenRows; ++row) {
      const std::string expected =
          long_one ? Harness::RowText(*reinterpret_cast<const TextScreen*>(picture.data()), row)
                   : std::string(kScreenColumns, ' ');
      EXPECT_EQ(Harness::RowText(h.pc.Text(), row), expected) << "row " << row;
    }
  }
}

TEST(MenuNone, NoMenusGoesStraightToTheClosingScreen) {
  DataFileBuilder b;
  b.SetClosing(b.AddPicture(PagePicture()));
  Harness h(b.Build());
  h.frontend.Key(key::kEsc);  // leaves the closing screen
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(h.frontend.script_done());
  const auto& trace = h.frontend.trace();
  const auto menu_loop = std::find(trace.begin(), trace.end(), "MenuLoop");
  ASSERT_NE(menu_loop, trace.end());
  EXPECT_EQ(*std::next(menu_loop), "Shutdown");
  bool closing_shown = false;
  for (const RecordedFrame& f : h.frontend.frames()) {
    closing_shown = closing_shown || Harness::RowText(f.text, 1).starts_with("page row 01");
  }
  EXPECT_TRUE(closing_shown);
}

// ---------------------------------------------------------------------------
// The fade on select.

struct FadeCase {
  const char* name;
  uint8_t action;
  bool returns;
  std::vector<std::string> trace;  // from the first menu background on
  bool dark_after;
};

class MenuFadeOnSelect : public ::testing::TestWithParam<FadeCase> {};

// The fade-out comes first on Enter, for every action, before the action is
// looked at: the frames of the fade still show the menu as it was.
TEST_P(MenuFadeOnSelect, FadesOutBeforeTheAction) {
  const FadeCase& c = GetParam();
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1, /*fade_on_select=*/1), {c.action});
  AddMenu(b, Menu(2, 1), Actions(1, kNoAction));
  if (c.action == A(ItemAction::kOpenMenu)) b.item(1, 1).SetTargetMenu(2);
  b.config().SetFadeDelay(20);
  Harness h(b.Build());
  Load(h);
  Script(h, {kEnter});
  EXPECT_EQ(LoopReturns(h), c.returns);
  EXPECT_GE(h.frontend.now_us(), 64u * 20'000) << "each fade step waits FadeDelay";
  EXPECT_EQ(h.frontend.trace(), c.trace);
  EXPECT_EQ(IsDark(h.pc.Dac()), c.dark_after);
  EXPECT_EQ(h.player.palette.faded(), c.dark_after);
  int fade_frames = 0;
  for (const RecordedFrame& f : h.frontend.frames()) {
    if (f.dac == h.player.palette.saved() || ShownMenu(f.text) != 1) continue;
    if (SelectedItem(f.text) == 1 && f.bright_background == false) ++fade_frames;
  }
  EXPECT_GE(fade_frames, 63) << "the fade-out shows the menu before the action";
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuFadeOnSelect,
    ::testing::Values(
        FadeCase{"ShowPage",
                 A(ItemAction::kShowPage),
                 false,
                 {"ClearScreen", "FadeOut", "ClearScreen", "FadeIn"},
                 false},
        FadeCase{"OpenMenu",
                 A(ItemAction::kOpenMenu),
                 false,
                 {"ClearScreen", "FadeOut", "ClearScreen", "FadeIn"},
                 false},
        FadeCase{"ParentMenu",
                 A(ItemAction::kParentMenu),
                 false,
                 {"ClearScreen", "FadeOut", "ClearScreen", "FadeIn"},
                 false},
        FadeCase{"Quit", A(ItemAction::kQuit), true, {"ClearScreen", "FadeOut"}, true},
        FadeCase{"ToggleWrap", A(ItemAction::kToggleWrap), false, {"ClearScreen", "FadeOut"}, true},
        FadeCase{"ToggleIdle", A(ItemAction::kToggleIdle), false, {"ClearScreen", "FadeOut"}, true},
        FadeCase{"ToggleBrightBack",
                 A(ItemAction::kToggleBrightBack),
                 false,
                 {"ClearScreen", "FadeOut", "SetBrightBack(on)"},
                 true},
        FadeCase{
            "ToggleCursor", A(ItemAction::kToggleCursor), false, {"ClearScreen", "FadeOut"}, true},
        FadeCase{"Action8", 8, false, {"ClearScreen", "FadeOut"}, true},
        FadeCase{"Action255", 255, false, {"ClearScreen", "FadeOut"}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A toggle in a fading menu leaves the screen dark: the labels move on the
// dark screen, a second Enter fades out again from full brightness, and Esc to
// the parent repaints it and fades in.
TEST(MenuFadeOnSelect, ToggleLeavesTheScreenDarkUntilTheNextMenu) {
  DataFileBuilder b;
  AddMenu(b, Menu(1, 1), Actions(2, kNoAction));
  AddMenu(b, Menu(2, 1, /*fade_on_select=*/1), {A(ItemAction::kToggleWrap), kNoAction},
          /*probe=*/true);
  struct Step {
    std::vector<Key> keys;
    bool dark;
    int menu;
    int selected;
    int passes;
  };
  const Step steps[] = {
      {{kEnter}, true, 2, 1, 1},
      {{kEnter, kDown}, true, 2, 2, 2},
      {{kEnter, kDown, kEsc}, false, 1, 1, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys.size());
    Harness h(b.Build());
    Load(h, 2);
    Script(h, s.keys);
    ASSERT_FALSE(LoopReturns(h));
    EXPECT_EQ(IsDark(h.pc.Dac()), s.dark);
    EXPECT_EQ(h.player.palette.faded(), s.dark);
    EXPECT_EQ(ShownMenu(h.pc.Text()), s.menu);
    EXPECT_EQ(SelectedItem(h.pc.Text()), s.selected);
    if (s.passes > 0) {
      EXPECT_EQ(LabelPasses(h.pc.Text()), s.passes);
    }
  }

  Harness h(b.Build());
  Load(h, 2);
  Script(h, {kEnter, kEnter});
  ASSERT_FALSE(LoopReturns(h));
  const auto& frames = h.frontend.frames();
  const auto first_dark = std::find_if(frames.begin(), frames.end(),
                                       [](const RecordedFrame& f) { return IsDark(f.dac); });
  ASSERT_NE(first_dark, frames.end());
  const bool bright_again = std::any_of(first_dark, frames.end(), [&](const RecordedFrame& f) {
    return f.dac == h.player.palette.saved();
  });
  EXPECT_TRUE(bright_again) << "the second fade-out starts from full brightness";
  EXPECT_TRUE(IsDark(h.pc.Dac()));
  EXPECT_EQ(h.player.config.WrapAround(), 0);
}

}  // namespace
}  // namespace cellshow
