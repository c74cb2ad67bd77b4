// The mouse and touch as the PC's keys: clicks, wheel steps and taps on
// the 80 x 25 cells against a menu whose highlight moves as the keys say,
// and the packing the page sends them in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/web/browser_keys.h"
#include "platform/pointer_keys.h"
#include "tests/support/text_screens.h"

namespace cellshow {
namespace {

constexpr uint8_t kBack = 0x17;
constexpr uint8_t kLabel = 0x1F;
constexpr uint8_t kBar = 0x4F;
constexpr int kFirstRow = 5;
constexpr int kLabelColumn = 10;
constexpr int kLabelWidth = 10;

void Write(TextScreen& screen, int row, int column, const std::string& text, uint8_t attr) {
  testing::WriteCells(screen, row, column, text, attr);
}

// A menu of `items` labels at rows 5 on, the bar on `selected`, and a
// note below it in the labels' columns that is no label.
TextScreen Menu(int items, int selected) {
  TextScreen screen = testing::BlankScreen(kBack);
  for (int i = 0; i < items; ++i) {
    std::string label = "Item " + std::to_string(i + 1);
    label.resize(kLabelWidth, ' ');
    Write(screen, kFirstRow + i, kLabelColumn, label, i == selected ? kBar : kLabel);
  }
  Write(screen, 20, kLabelColumn, "A note", kLabel);
  return screen;
}

// The menu as the player runs it: Up and Down move the bar, wrapping round;
// Enter, Esc and the page keys leave it where it is.
struct MenuModel {
  int items = 5;
  int selected = 0;
  void Press(PcKey key) {
    if (key == PcKey::kDown) selected = (selected + 1) % items;
    if (key == PcKey::kUp) selected = (selected + items - 1) % items;
  }
  TextScreen Screen() const { return Menu(items, selected); }
};

// Every key the event gives, the walk's too: each key moves the model, and
// the screen it brings is shown to the mapping.
std::vector<PcKey> AllKeys(PointerKeys& pointer, MenuModel& menu, const PointerEvent& event) {
  std::vector<PcKey> sent = pointer.Keys(event);
  std::vector<PcKey> pending = sent;
  while (!pending.empty()) {
    for (const PcKey key : pending) menu.Press(key);
    pending.clear();
    if (const auto next = pointer.Seen(menu.Screen())) {
      pending.push_back(*next);
      sent.push_back(*next);
    }
  }
  return sent;
}

using K = PcKey;

TEST(PointerKeysTest, ClicksOnAMenuAreTheKeysThatMoveThere) {
  const struct {
    const char* what;
    int column;
    int row;
    std::vector<PcKey> want;
    int selected_after;
  } cases[] = {
      {"the highlighted label: chosen", 12, 6, {K::kEnter}, 1},
      {"its last column", kLabelColumn + kLabelWidth - 1, 6, {K::kEnter}, 1},
      {"three labels below: walked there", 12, 9, {K::kDown, K::kDown, K::kDown}, 4},
      {"the label above", 15, 5, {K::kUp}, 0},
      {"beside the labels' columns", kLabelColumn - 1, 8, {}, 1},
      {"right of them", kLabelColumn + kLabelWidth, 8, {}, 1},
      {"a blank row in their columns", 12, 15, {}, 1},
      // The note is not reachable: the bar wraps to the top after the last
      // label, no nearer, and the walk stops there.
      {"text that is no label", 12, 20, {K::kDown, K::kDown, K::kDown, K::kDown}, 0},
  };
  for (const auto& c : cases) {
    PointerKeys pointer;
    MenuModel menu;
    pointer.Seen(menu.Screen());
    menu.Press(PcKey::kDown);
    pointer.Seen(menu.Screen());  // the highlight seen moving to row 6
    ASSERT_EQ(pointer.highlight(), (Highlight{6, kLabelColumn, kLabelColumn + kLabelWidth}));
    EXPECT_EQ(AllKeys(pointer, menu, PointerEvent::Press(c.column, c.row)), c.want) << c.what;
    EXPECT_EQ(menu.selected, c.selected_after) << c.what;
  }
}

// The first thing done with a menu is often a click: the bar is found on
// the still screen, before any key has moved it.
TEST(PointerKeysTest, OnAMenuJustDrawnAClickSelectsAndASecondChooses) {
  const struct {
    const char* what;
    int selected;
    std::vector<PcKey> want;
  } cases[] = {
      {"the bar on the first item", 0, {K::kDown, K::kDown}},
      {"on the third: the click chooses it", 2, {K::kEnter}},
      {"on the last", 4, {K::kUp, K::kUp}},
  };
  for (const auto& c : cases) {
    PointerKeys pointer;
    MenuModel menu{5, c.selected};
    EXPECT_TRUE(pointer.Keys(PointerEvent::Press(12, 7)).empty()) << "nothing shown yet";
    pointer.Seen(menu.Screen());
    ASSERT_EQ(pointer.highlight(),
              (Highlight{kFirstRow + c.selected, kLabelColumn, kLabelColumn + kLabelWidth}))
        << c.what;
    EXPECT_EQ(AllKeys(pointer, menu, PointerEvent::Press(12, 7)), c.want) << c.what;
    EXPECT_EQ(menu.selected, 2) << c.what;
    if (c.want != std::vector<PcKey>{K::kEnter}) {
      EXPECT_EQ(AllKeys(pointer, menu, PointerEvent::Press(12, 7)), std::vector<PcKey>{K::kEnter})
          << c.what << ": the second click";
    }
  }
}

TEST(PointerKeysTest, AClickGoesNowhereWhereNoBarIsSeen) {
  PointerKeys pointer;
  MenuModel menu;
  pointer.Seen(menu.Screen());
  menu.Press(PcKey::kDown);
  pointer.Seen(menu.Screen());
  EXPECT_EQ(pointer.Keys(PointerEvent::Press(12, 6)), std::vector<PcKey>{K::kEnter});
  // A new picture (a page opened) shows no highlight: clicks go nowhere.
  TextScreen page = Menu(0, 0);
  Write(page, 6, kLabelColumn, "Page text", kLabel);
  pointer.Seen(page);
  EXPECT_EQ(pointer.highlight().row, kNoRow);
  EXPECT_TRUE(pointer.Keys(PointerEvent::Press(12, 6)).empty());
}

TEST(PointerKeysTest, AWalkStopsWhenAnotherKeyOrPictureComesBetween) {
  PointerKeys pointer;
  MenuModel menu;
  pointer.Seen(menu.Screen());
  menu.Press(PcKey::kDown);
  pointer.Seen(menu.Screen());
  EXPECT_EQ(pointer.Keys(PointerEvent::Press(12, 9)), std::vector<PcKey>{K::kDown});
  // The wheel before the walk's picture: the walk is over.
  EXPECT_EQ(pointer.Keys(PointerEvent::Scroll(1, false)), std::vector<PcKey>{K::kDown});
  menu.Press(PcKey::kDown);
  EXPECT_FALSE(pointer.Seen(menu.Screen()).has_value());
}

TEST(PointerKeysTest, OnAPageTheWheelAndTheRightButtonAreTheScrollKeysAndEsc) {
  const struct {
    const char* what;
    PointerEvent event;
    std::vector<PcKey> want;
  } cases[] = {
      {"a notch down", PointerEvent::Scroll(1, false), {K::kDown}},
      {"two notches up", PointerEvent::Scroll(-2, false), {K::kUp, K::kUp}},
      {"down with Shift or Ctrl", PointerEvent::Scroll(1, true), {K::kPgDn}},
      {"up with Shift or Ctrl", PointerEvent::Scroll(-1, true), {K::kPgUp}},
      {"a swipe of three rows", PointerEvent::Scroll(3, false), {K::kDown, K::kDown, K::kDown}},
      {"no step", PointerEvent::Scroll(0, false), {}},
      {"a right click, a two-finger tap", PointerEvent::Cancel(), {K::kEsc}},
      {"a click on a page", PointerEvent::Press(40, 12), {}},
  };
  for (const auto& c : cases) {
    PointerKeys pointer;
    TextScreen page = Menu(0, 0);
    Write(page, 12, 30, "Some page text", kLabel);
    pointer.Seen(page);
    EXPECT_EQ(pointer.Keys(c.event), c.want) << c.what;
  }
  PointerKeys pointer;
  EXPECT_EQ(pointer.Keys(PointerEvent::Scroll(1000, false)).size(),
            static_cast<size_t>(PointerKeys::kMaxScrollKeys))
      << "a wheel spun hard gives a bounded number of keys";
}

TEST(PointerKeysTest, ThePageSendsPointerEventsInTheKeyStream) {
  const PointerEvent events[] = {
      PointerEvent::Press(0, 0),       PointerEvent::Press(79, 24), PointerEvent::Press(33, 9),
      PointerEvent::Cancel(),          PointerEvent::Scroll(-3, true),
      PointerEvent::Scroll(16, false),
  };
  for (const PointerEvent& event : events) {
    const uint32_t packed = web::PackPointerEvent(event);
    EXPECT_GT(static_cast<int32_t>(packed), 0) << "the script keeps positive numbers";
    const auto back = web::UnpackPointerEvent(packed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->action, event.action);
    EXPECT_EQ(back->column, event.column);
    EXPECT_EQ(back->row, event.row);
    EXPECT_EQ(back->steps, event.steps);
    EXPECT_EQ(back->paged, event.paged);
  }
  // Key bytes are no pointer events.
  EXPECT_FALSE(web::UnpackPointerEvent(web::PackKeyBytes(BytesOfKey(PcKey::kDown, {}))));
  EXPECT_FALSE(web::UnpackPointerEvent(web::PackKeyBytes(PcKeyBytes::Character('a'))));
}

}  // namespace
}  // namespace cellshow
