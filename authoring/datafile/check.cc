/*
 * Walks the records of a data file and collects a Finding for values outside the format's limits.
 * Checker::Run reads the settings first, because they give the number of menus, then loads the
 * menus and items in sequence, and only afterwards checks them, since checks such as menu numbers
 * and frame use look across records. The file is reached only through a RecordReader, so the same
 * code serves a file in memory and one on disk. Picture ranges are judged by their offsets alone.
 * The small Check methods share config_, menus_ and findings_, and a Checker is good for one Run.
 */
#include "authoring/datafile/check.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/pc_state.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Says where a value sits, and is copied into the Finding. Menu and item count from 1; when menu
// is 0, area carries the location instead.
struct Place {
  int menu = 0;
  int item = 0;
  std::string area;
};

class Checker {
 public:
  Checker(uint64_t size, RecordReader read) : size_(size), read_(std::move(read)) {}

  std::vector<Finding> Run();

 private:
  // Holds only the items that could be read, so items.size() can be smaller than the record's
  // ItemCount when the file is cut short.
  struct Menu {
    MenuRecord record;
    std::vector<ItemRecord> items;
  };

  void Add(const Place& place, std::string field, int64_t value, std::string problem,
           std::string expected) {
    findings_.push_back(Finding{place.menu, place.item, place.area, std::move(field), value,
                                std::move(problem), std::move(expected)});
  }

  bool ReadMenus(int menu_count);
  // `at` points to the length byte of a counted text, not to its first character.
  void CheckLength(const Place& place, const char* field, const uint8_t* at, int capacity);
  // A range that must be one screen or less; an empty range shows nothing.
  void CheckScreenRange(const Place& place, const char* start_field, const char* end_field,
                        int32_t start, int32_t end);
  // A range that is viewed as a page.
  void CheckPageRange(const Place& place, int32_t start, int32_t end);
  bool CheckRangeBounds(const Place& place, const char* start_field, const char* end_field,
                        int32_t start, int32_t end);
  void CheckPosition(const Place& place, const char* col_field, const char* row_field,
                     uint8_t col, uint8_t row, const char* what);
  void CheckMenuNumber(const Place& place, const char* field, uint8_t number, const char* what);
  void CheckItem(const Place& place, const ItemRecord& item);
  void CheckScreenItem(const char* area, const ItemRecord& screen);
  void CheckFrameSettings();
  void CheckReachableMenus();
  bool FramedPageInUse() const;

  uint64_t size_;
  RecordReader read_;
  ConfigRecord config_;
  std::vector<Menu> menus_;
  std::vector<Finding> findings_;
};

std::string RangeText(int low, int high) { return std::to_string(low) + " to " + std::to_string(high); }

// A reversed range counts as shown, which lets the range check report it; only equal ends mean
// that there is no screen.
bool IsShown(const ItemRecord& screen) { return screen.PageStart() != screen.PageEnd(); }

std::vector<Finding> Checker::Run() {
  // Nothing can be read before this test passes. It also sets up ReadMenus, which subtracts the
  // sequence's offset from the size without a sign.
  if (size_ < static_cast<uint64_t>(kMenuSequenceOffset)) {
    Add({0, 0, "file"}, "size", static_cast<int64_t>(size_),
        "the file is too short to hold the settings", "at least 486 bytes");
    return std::move(findings_);
  }
  read_(kConfigOffset, config_.bytes);
  const int menu_count = config_.MenuCount();
  if (menu_count == 0) {
    Add({0, 0, "settings"}, "MenuCount", 0, "the presentation has no menus",
        "1 to 255");
  }
  // A cut-off file does not end the check: whatever was read before the cut is still examined
  // below.
  const bool complete = ReadMenus(menu_count);

  CheckScreenItem("intro screen", config_.IntroScreen());
  CheckScreenItem("closing screen", config_.ClosingScreen());
  if (FramedPageInUse()) CheckFrameSettings();
  for (size_t i = 0; i < menus_.size(); ++i) {
    const Menu& menu = menus_[i];
    const int number = static_cast<int>(i + 1);
    const Place place{number, 0, {}};
    CheckMenuNumber(place, "Parent", menu.record.Parent(), "the parent menu does not exist");
    CheckScreenRange(place, "BackStart", "BackEnd", menu.record.BackStart(),
                     menu.record.BackEnd());
    for (size_t j = 0; j < menu.items.size(); ++j) {
      CheckItem({number, static_cast<int>(j + 1), {}}, menu.items[j]);
    }
  }
  // With menus or items missing, a menu could look empty or out of reach merely because of the
  // cut, so this runs on a full set only.
  if (complete) CheckReachableMenus();
  // Moves the findings out of the member, which leaves the Checker with nothing to return a second
  // time.
  return std::move(findings_);
}

bool Checker::ReadMenus(int menu_count) {
  size_t at = kMenuSequenceOffset;
  for (int i = 1; i <= menu_count; ++i) {
    // `at` never passes size_, because it advances only after the remaining bytes proved enough.
    // That keeps this unsigned subtraction from wrapping and each read inside the file.
    if (size_ - at < static_cast<uint64_t>(kMenuRecordBytes)) {
      Add({i, 0, {}}, "file size", static_cast<int64_t>(size_),
          "the file ends inside this menu's record",
          "at least " + std::to_string(at + kMenuRecordBytes) + " bytes");
      return false;
    }
    Menu menu;
    read_(at, menu.record.bytes);
    at += kMenuRecordBytes;
    for (int j = 1; j <= menu.record.ItemCount(); ++j) {
      if (size_ - at < static_cast<uint64_t>(kItemRecordBytes)) {
        // Keeps the items that came before the cut. If a menu announces five items and the file
        // ends inside the third, items 1 and 2 are still checked and the finding names item 3.
        menus_.push_back(std::move(menu));
        Add({i, j, {}}, "file size", static_cast<int64_t>(size_),
            "the file ends inside this item's record",
            "at least " + std::to_string(at + kItemRecordBytes) + " bytes");
        return false;
      }
      ItemRecord item;
      read_(at, item.bytes);
      menu.items.push_back(item);
      at += kItemRecordBytes;
    }
    menus_.push_back(std::move(menu));
  }
  return true;
}

void Checker::CheckLength(const Place& place, const char* field, const uint8_t* at,
                          int capacity) {
  // Looks at the raw byte, since a text read through the clamping accessor would hide a length
  // that is too large.
  if (at[0] <= capacity) return;
  Add(place, std::string(field) + " length", at[0], "the length byte is over the capacity",
      RangeText(0, capacity));
}

bool Checker::CheckRangeBounds(const Place& place, const char* start_field,
                               const char* end_field, int32_t start, int32_t end) {
  // The tests build on each other and stop at the first failure, so a range yields at most one
  // finding here. Once start is known to be no greater than end and not negative, end needs only
  // its upper limit tested. True means 0 <= start <= end <= size, which callers rely on before
  // they measure the length.
  if (start > end) {
    Add(place, start_field, start,
        std::string("the range is reversed: it starts after its end (") + end_field + " " +
            std::to_string(end) + ")",
        std::string("at most ") + end_field);
    return false;
  }
  const auto size = static_cast<int64_t>(size_);
  // A start equal to the file size passes, but only an empty range can then pass the test of its
  // end.
  if (start < 0 || start > size) {
    Add(place, start_field, start, "the range starts outside the file",
        "0 to " + std::to_string(size));
    return false;
  }
  if (end > size) {
    Add(place, end_field, end, "the range ends past the end of the file",
        "at most " + std::to_string(size));
    return false;
  }
  return true;
}

void Checker::CheckScreenRange(const Place& place, const char* start_field,
                               const char* end_field, int32_t start, int32_t end) {
  // Equal ends mean no picture wherever they point, so this comes before the bounds check; an
  // unused pair is not held to the file's size.
  if (start == end) return;  // no picture
  if (!CheckRangeBounds(place, start_field, end_field, start, end)) return;
  // A range from 1000 to 5160 is 4160 bytes long and is reported, as it exceeds the 4000 of one
  // screen.
  const int64_t length = int64_t{end} - start;
  if (length > kScreenBytes) {
    Add(place, std::string(end_field) + " - " + start_field, length,
        "the picture is longer than one screen", "at most 4000 bytes");
  }
}

void Checker::CheckPageRange(const Place& place, int32_t start, int32_t end) {
  // Unlike a screen range, an empty page still has its offsets checked.
  if (!CheckRangeBounds(place, "PageStart", "PageEnd", start, end)) return;
  const int64_t length = int64_t{end} - start;
  // 4000 bytes pass as 25 rows of 160, while 4100 leave a remainder of 100 and are reported. A
  // length of zero passes too.
  if (length % kRowBytes != 0) {
    Add(place, "PageEnd - PageStart", length, "the page does not hold whole rows",
        "a multiple of 160 bytes");
  }
}

void Checker::CheckPosition(const Place& place, const char* col_field, const char* row_field,
                            uint8_t col, uint8_t row, const char* what) {
  if (col < 1 || col > kScreenColumns) {
    Add(place, col_field, col, std::string(what) + " is off the screen", RangeText(1, kScreenColumns));
  }
  if (row < 1 || row > kScreenRows) {
    Add(place, row_field, row, std::string(what) + " is off the screen", RangeText(1, kScreenRows));
  }
}

void Checker::CheckMenuNumber(const Place& place, const char* field, uint8_t number,
                              const char* what) {
  // Uses the count from the settings and not menus_.size(), so that a cut-off file does not turn
  // references to its later menus into extra findings.
  const int count = config_.MenuCount();
  if (number >= 1 && number <= count) return;
  Add(place, field, number, what,
      count == 0 ? std::string("a menu number, but there are no menus") : RangeText(1, count));
}

void Checker::CheckItem(const Place& place, const ItemRecord& item) {
  CheckLength(place, "LabelSelected", &item.bytes[ItemRecord::Offsets::kLabelSelected],
              kLabelCapacity);
  CheckLength(place, "LabelNormal", &item.bytes[ItemRecord::Offsets::kLabelNormal], kLabelCapacity);
  CheckPosition(place, "LabelCol", "LabelRow", item.LabelCol(), item.LabelRow(), "the label");
  // The action decides which other fields matter. A page range is checked only for an item that
  // shows a page, and a target only for one that opens a menu, so leftovers in fields that the
  // action does not use are not reported.
  switch (static_cast<ItemAction>(item.Action())) {
    case ItemAction::kShowPage:
      CheckLength(place, "Title1", &item.bytes[ItemRecord::Offsets::kTitle1], kLabelCapacity);
      CheckLength(place, "Title2", &item.bytes[ItemRecord::Offsets::kTitle2], kLabelCapacity);
      CheckPageRange(place, item.PageStart(), item.PageEnd());
      break;
    case ItemAction::kOpenMenu:
      CheckMenuNumber(place, "TargetMenu", item.TargetMenu(), "the menu to open does not exist");
      break;
    default:
      break;
  }
}

void Checker::CheckScreenItem(const char* area, const ItemRecord& screen) {
  // A screen that is not shown may hold stale titles, so none of its fields are looked at.
  if (!IsShown(screen)) return;
  const Place place{0, 0, area};
  CheckPageRange(place, screen.PageStart(), screen.PageEnd());
  // Titles count only with a frame here, whereas CheckItem tests the titles of each page item,
  // framed or not.
  if (screen.Framed() != 0) {
    CheckLength(place, "Title1", &screen.bytes[ItemRecord::Offsets::kTitle1], kLabelCapacity);
    CheckLength(place, "Title2", &screen.bytes[ItemRecord::Offsets::kTitle2], kLabelCapacity);
  }
}

// Decides whether the frame settings are worth checking: one shown intro or closing screen, or one
// page item, with Framed set is enough.
bool Checker::FramedPageInUse() const {
  for (const ItemRecord& screen : {config_.IntroScreen(), config_.ClosingScreen()}) {
    if (IsShown(screen) && screen.Framed() != 0) return true;
  }
  for (const Menu& menu : menus_) {
    for (const ItemRecord& item : menu.items) {
      if (item.Action() == static_cast<uint8_t>(ItemAction::kShowPage) && item.Framed() != 0) {
        return true;
      }
    }
  }
  return false;
}

void Checker::CheckFrameSettings() {
  const Place frame{0, 0, "frame"};
  CheckScreenRange(frame, "FrameStart", "FrameEnd", config_.FrameStart(), config_.FrameEnd());
  if (config_.WindowTop() < 1 || config_.WindowTop() > 24) {
    Add(frame, "WindowTop", config_.WindowTop(), "the page window's first row is not on the screen",
        RangeText(1, 24));
  }
  CheckPosition(frame, "Title1Col", "Title1Row", config_.Title1Col(), config_.Title1Row(),
                "the first title");
  CheckPosition(frame, "Title2Col", "Title2Row", config_.Title2Col(), config_.Title2Row(),
                "the second title");
  // A bar of length zero has no position to check, though the capacities of its two pieces are
  // still tested below.
  if (config_.BarLength() > 0) {
    CheckPosition(frame, "BarCol", "BarRow", config_.BarCol(), config_.BarRow(),
                  "the position bar");
  }
  CheckLength(frame, "BarFilled", &config_.bytes[ConfigRecord::Offsets::kBarFilled],
              kBarPieceCapacity);
  CheckLength(frame, "BarEmpty", &config_.bytes[ConfigRecord::Offsets::kBarEmpty],
              kBarPieceCapacity);
}

// Menu 1 is shown first; from a shown menu, OpenMenu items, ParentMenu items
// and Esc lead on to more.
void Checker::CheckReachableMenus() {
  const int count = static_cast<int>(menus_.size());
  if (count == 0) return;
  // One slot more than there are menus, so that menu numbers index it directly; slot 0 stays
  // unused.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  std::deque<int> queue{1};
  seen[1] = true;
  // Marks a menu when it is queued, not when it is taken out, so each enters the queue at most
  // once and menus that open each other cannot loop forever. Numbers out of range are dropped here
  // because CheckMenuNumber has already reported them.
  auto visit = [&](int number) {
    if (number < 1 || number > count || seen[number]) return;
    seen[number] = true;
    queue.push_back(number);
  };
  while (!queue.empty()) {
    // Refers into menus_, not into the queue, so it stays valid after the pop.
    const Menu& menu = menus_[queue.front() - 1];
    queue.pop_front();
    visit(menu.record.Parent());
    for (const ItemRecord& item : menu.items) {
      if (item.Action() == static_cast<uint8_t>(ItemAction::kOpenMenu)) visit(item.TargetMenu());
    }
  }
  for (int number = 1; number <= count; ++number) {
    // An empty menu that nothing leads to is left alone. If menus 1 and 2 open each other and an
    // empty menu 3 is the target of neither, no finding results.
    if (seen[number] && menus_[number - 1].items.empty()) {
      Add({number, 0, {}}, "ItemCount", 0, "the menu can be shown but has no items",
          RangeText(1, 255));
    }
  }
}

}  // namespace

// The area is used only when there is no menu number. A first window row of 30 reads "frame:
// WindowTop is 30, the page window's first row is not on the screen (expected 1 to 24)".
std::string DescribeFinding(const Finding& finding) {
  std::string text;
  if (finding.menu > 0) {
    text = "menu " + std::to_string(finding.menu);
    if (finding.item > 0) text += ", item " + std::to_string(finding.item);
  } else {
    text = finding.area;
  }
  text += ": " + finding.field + " is " + std::to_string(finding.value) + ", " + finding.problem +
          " (expected " + finding.expected + ")";
  return text;
}

std::vector<Finding> CheckDataFile(std::span<const uint8_t> file) {
  // The lambda copies without a bounds test of its own and depends on Checker asking only for
  // ranges inside the file. The bytes need to live only until Run returns.
  return Checker(file.size(), [file](uint64_t offset, std::span<uint8_t> out) {
           std::copy_n(file.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
         }).Run();
}

std::vector<Finding> CheckDataFile(uint64_t size, const RecordReader& read) {
  return Checker(size, read).Run();
}

}  // namespace cellshow
