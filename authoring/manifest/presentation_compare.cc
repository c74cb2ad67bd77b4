// Whether two presentations play the same: the values the player uses, and
// only those, compared one by one.

#include <string>
#include <tuple>

#include "authoring/manifest/presentation_model.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Gathers one sentence for each difference, in the order the parts are compared; an empty list
// means none was found. It refers to both models without copying them, so they must outlive it.
class Comparer {
 public:
  Comparer(const PresentationModel& a, const PresentationModel& b) : a_(a), b_(b) {}

  std::vector<std::string> Run();

 private:
  // Both values must be of one type T, which needs nothing but ==. The comparison goes on after a
  // difference, so a single run reports them all.
  template <typename T>
  void Same(const std::string& place, const char* what, const T& x, const T& y) {
    if (!(x == y)) differences_.push_back(place + ": " + what + " differs");
  }
  bool FramedInUse(const PresentationModel& m) const;
  void CompareScreen(const std::string& place, const ScreenModel& x, const ScreenModel& y);
  void CompareFrame();
  void CompareMenu(const std::string& place, const MenuModel& x, const MenuModel& y);

  const PresentationModel& a_;
  const PresentationModel& b_;
  std::vector<std::string> differences_;
};

// Looks only at screens that can be shown: the intro and closing if present, and the pages of
// items whose action shows a page. A framed flag left on the page of an item that quits, say, does
// not count.
bool Comparer::FramedInUse(const PresentationModel& m) const {
  for (const auto* screen : {&m.intro, &m.closing}) {
    if (*screen && (*screen)->framed) return true;
  }
  for (const MenuModel& menu : m.menus) {
    for (const ItemModel& item : menu.items) {
      if (item.action == static_cast<uint8_t>(ItemAction::kShowPage) && item.page.framed) {
        return true;
      }
    }
  }
  return false;
}

void Comparer::CompareScreen(const std::string& place, const ScreenModel& x,
                             const ScreenModel& y) {
  Same(place, "the picture", x.picture, y.picture);
  Same(place, "framed", x.framed, y.framed);
  Same(place, "scroll in", x.scroll_in, y.scroll_in);
  Same(place, "fade on close", x.fade_on_close, y.fade_on_close);
  // Titles matter only on framed screens. If just one side is framed, that has been reported
  // already, and comparing titles would add noise.
  if (x.framed && y.framed) {
    Same(place, "the first title", x.title1, y.title1);
    Same(place, "the second title", x.title2, y.title2);
  }
}

void Comparer::CompareFrame() {
  // A frame that no screen uses cannot change the play, so differences in it are passed over. One
  // side using it is enough to compare.
  if (!FramedInUse(a_) && !FramedInUse(b_)) return;
  // Stands in for a missing frame, so having none equals having one with the default values. It is
  // declared here because x and y may refer to it until the end of the method.
  const FrameModel none;
  const FrameModel& x = a_.frame ? *a_.frame : none;
  const FrameModel& y = b_.frame ? *b_.frame : none;
  // No frame picture shows the cleared screen, as a blank one does.
  Same("frame", "the picture", x.picture.has_value() && !x.picture->empty(),
       y.picture.has_value() && !y.picture->empty());
  // The cells can be compared only when both pictures exist; the test above has dealt with a
  // picture on one side alone.
  if (x.picture && y.picture) Same("frame", "the picture", *x.picture, *y.picture);
  Same("frame", "the window's first row", x.window_top, y.window_top);
  Same("frame", "the first title's place", std::pair{x.title1_column, x.title1_row},
       std::pair{y.title1_column, y.title1_row});
  Same("frame", "the second title's place", std::pair{x.title2_column, x.title2_row},
       std::pair{y.title2_column, y.title2_row});
  const BarModel no_bar;
  const BarModel& bx = x.bar ? *x.bar : no_bar;
  const BarModel& by = y.bar ? *y.bar : no_bar;
  Same("frame", "the position bar's length", bx.length, by.length);
  // A bar of length 0 shows nothing, so its place and pieces are ignored. Lengths 0 and 0 with
  // columns 5 and 9 give no difference; lengths 0 and 10 give only the one about length.
  if (bx.length != 0 && by.length != 0) {
    Same("frame", "the position bar's place", std::pair{bx.column, bx.row},
         std::pair{by.column, by.row});
    Same("frame", "the position bar's filled piece", bx.filled, by.filled);
    Same("frame", "the position bar's empty piece", bx.empty, by.empty);
  }
}

void Comparer::CompareMenu(const std::string& place, const MenuModel& x, const MenuModel& y) {
  // A top menu is its own parent. The number itself is not compared: menus numbered 2 and 5, both
  // with parent 1, count as equal here.
  Same(place, "being a top menu", x.number == x.parent, y.number == y.parent);
  Same(place, "the parent menu", x.parent, y.parent);
  Same(place, "fade on select", x.fade_on_select, y.fade_on_select);
  Same(place, "the background", x.background, y.background);
  Same(place, "the number of items", x.items.size(), y.items.size());
  // Items are paired by place, up to the end of the shorter list. With 3 items against 5, the
  // first three are compared and the other two show only in the count above. An item inserted at
  // the front therefore shifts every later pair.
  for (size_t j = 0; j < x.items.size() && j < y.items.size(); ++j) {
    const std::string item_place = place + ", item " + std::to_string(j + 1);
    const ItemModel& p = x.items[j];
    const ItemModel& q = y.items[j];
    Same(item_place, "the label", p.label_normal, q.label_normal);
    Same(item_place, "the selected label", p.label_selected, q.label_selected);
    Same(item_place, "the label's place", std::pair{p.column, p.row}, std::pair{q.column, q.row});
    Same(item_place, "the action", p.action, q.action);
    // With different actions the rest has no counterpart to compare. When they agree, only what
    // that action uses is looked at, so a stale target menu on a page item is ignored.
    if (p.action != q.action) continue;
    if (p.action == static_cast<uint8_t>(ItemAction::kShowPage)) {
      CompareScreen(item_place, p.page, q.page);
    } else if (p.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
      Same(item_place, "the menu it opens", p.target_menu, q.target_menu);
    }
  }
}

std::vector<std::string> Comparer::Run() {
  Same("settings", "idle release", a_.idle_release, b_.idle_release);
  Same("settings", "bright backgrounds", a_.bright_back, b_.bright_back);
  Same("settings", "wrap around", a_.wrap_around, b_.wrap_around);
  Same("settings", "cursor visible", a_.cursor_visible, b_.cursor_visible);
  Same("settings", "the fade delay", a_.fade_delay_ms, b_.fade_delay_ms);
  Same("settings", "the scroll delay", a_.scroll_delay_ms, b_.scroll_delay_ms);
  CompareFrame();
  using Screen = std::optional<ScreenModel>;
  using Pair = std::tuple<const char*, const Screen*, const Screen*>;
  // Pointers in the tuples avoid copying the screens: *x is the optional, **x the screen itself.
  for (const auto& [name, x, y] : {Pair{"intro screen", &a_.intro, &b_.intro},
                                   Pair{"closing screen", &a_.closing, &b_.closing}}) {
    // Two missing screens are equal; if only one is there, this is the only difference reported
    // for it.
    Same(name, "being shown", x->has_value(), y->has_value());
    if (*x && *y) CompareScreen(name, **x, **y);
  }
  Same("presentation", "the number of menus", a_.menus.size(), b_.menus.size());
  // Menus are paired by place like items, and named from 1 in the messages whatever number the
  // model gives them.
  for (size_t i = 0; i < a_.menus.size() && i < b_.menus.size(); ++i) {
    CompareMenu("menu " + std::to_string(i + 1), a_.menus[i], b_.menus[i]);
  }
  // Moves the list out of the member instead of copying it, so a Comparer is good for one Run.
  return std::move(differences_);
}

}  // namespace

// The Comparer is a temporary that lives until Run has returned, well within the life of both
// models.
std::vector<std::string> PlayDifferences(const PresentationModel& a, const PresentationModel& b) {
  return Comparer(a, b).Run();
}

}  // namespace cellshow
