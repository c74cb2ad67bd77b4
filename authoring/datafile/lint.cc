/*
 * Finds texts that wrap, scroll or hold broken codes, and menus that cannot be reached or left.
 * Linter::Run reads the settings, then the menus, and passes each label, title and the position
 * bar to TraceCodedText, where a fresh Tracer moves an imaginary cursor over an 80 by 25 screen
 * and collects the problems. Linter prefixes each problem with what the text is and where it
 * stands. The menu graph is searched last, and only when all the records could be read.
 */
#include "authoring/datafile/lint.h"

#include <deque>

#include "authoring/base/unicode_text.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool IsAlnum(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Expects both bytes in upper case already; Code() sees to that. The digit codes run from 00 to
// 15, so '|16' is no code.
bool IsCode(uint8_t c1, uint8_t c2) {
  switch (c1) {
    case '0': return c2 >= '0' && c2 <= '9';
    case '1': return c2 >= '0' && c2 <= '5';
    case 'B': return (c2 >= '0' && c2 <= '9') || (c2 >= 'A' && c2 <= 'F');
    case 'C':
    case 'N': return c2 == 'L';
    case 'R': return c2 == 'B' || c2 == 'C' || c2 == 'F';
    case 'X': return c2 == 'Y';
    default: return false;
  }
}

// The number a two-character |XY field gives, as the player converts it:
// blanks before, a sign, decimal digits or $ and hex digits; 0 otherwise.
int FieldValue(std::string_view field) {
  // For two characters: "12" gives 12, "$F" gives 15, and "1 " gives 0 because a blank after the
  // digits is no digit.
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int base = 10;
  if (i < field.size() && field[i] == '$') base = 16, ++i;
  if (i == field.size()) return 0;
  int value = 0;
  for (; i < field.size(); ++i) {
    const auto c = static_cast<uint8_t>(field[i]);
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && Upper(c) >= 'A' && Upper(c) <= 'F') digit = Upper(c) - 'A' + 10;
    if (digit < 0) return 0;
    value = value * base + digit;
  }
  // The result is cut to one byte, so "-1" comes out as 255, which Code() then finds off the
  // screen.
  return (negative ? -value : value) & 0xFF;
}

// Good for one Run(): the cursor and the wrap flag carry over from character to character, and the
// problems are moved out at the end.
class Tracer {
 public:
  Tracer(int column, int row) : column_(column), row_(row) {}

  CodedTextTrace Run(std::string_view text) {
    for (size_t p = 0; p < text.size();) {
      const auto c = static_cast<uint8_t>(text[p]);
      if (c != '|' || text.find('|') == std::string_view::npos) {
        Put(c);
        ++p;
        continue;
      }
      // Code() returns how many bytes it used, bar included. That is never zero, so the loop
      // always advances.
      p += Code(text, p);
    }
    return {column_, row_, std::move(problems_)};
  }

 private:
  // Keeps one copy of each problem, so a text that wraps three times is reported once.
  void Note(const std::string& problem) {
    for (const std::string& known : problems_) {
      if (known == problem) return;
    }
    problems_.push_back(problem);
  }

  void NextRow() {
    // Moving down from row 25 scrolls the screen instead, so the cursor stays on row 25.
    if (++row_ > kRows) {
      row_ = kRows;
      Note("runs off the bottom of the screen, which scrolls the whole screen up");
    }
  }

  void Put(uint8_t c) {
    // The flag lives for one character only. A bell draws and moves nothing, so it puts the flag
    // back; a backspace, line feed or carriage return drops it, and no overrun is noted.
    const bool wrapped = wrapped_;
    wrapped_ = false;
    switch (c) {
      case 7: wrapped_ = wrapped; return;
      case 8: if (column_ > 1) --column_; return;
      case 10: NextRow(); return;
      case 13: column_ = 1; return;
      default: break;
    }
    // The cursor wraps as soon as column 80 is written; that shows only
    // when another character follows.
    if (wrapped) Note("runs past column 80 onto the next row");
    // Ten characters from column 71 fill the row: the tenth takes the cursor to column 1 of the
    // next row without a warning, and an eleventh would bring one.
    if (++column_ > kColumns) {
      column_ = 1;
      // On the last row the wrap itself scrolls, so it is noted at once, without waiting for
      // another character.
      if (row_ == kRows) {
        Note("reaches column 80 of row 25, which scrolls the whole screen up");
        return;
      }
      ++row_;
      wrapped_ = true;
    }
  }

  void Echo(std::string_view shown) {
    for (const char c : shown) Put(static_cast<uint8_t>(c));
  }

  // Control bytes become '?' first, so that a line feed inside a bad code cannot break up the
  // warning.
  static std::string Visible(std::string_view text) {
    std::string out;
    for (const char c : text) out += static_cast<uint8_t>(c) < 0x20 ? '?' : c;
    return GlyphText(out);
  }

  size_t Code(std::string_view text, size_t p) {
    const std::string_view tail = text.substr(p + 1);
    if (tail.size() < 2) {
      Note("ends in a cut colour code '|" + Visible(tail) +
           "' (a code is | and two characters)");
      Echo("|" + std::string(tail));
      return 1 + tail.size();
    }
    const uint8_t c1 = Upper(static_cast<uint8_t>(tail[0]));
    const uint8_t c2 = Upper(static_cast<uint8_t>(tail[1]));
    if (!IsCode(c1, c2)) {
      // All three bytes are used up, in upper case, so a bar among them starts no code: '|||04'
      // shows three bars and then a plain 04.
      const std::string echo = {'|', static_cast<char>(c1), static_cast<char>(c2)};
      // A bar before two characters that are neither letters nor digits is
      // the way to show a bar: it is written as it stands.
      if (IsAlnum(static_cast<uint8_t>(tail[0])) || IsAlnum(static_cast<uint8_t>(tail[1]))) {
        Note("has '|" + Visible(tail.substr(0, 2)) + "', which is no colour code and shows as '" +
             Visible(echo) + "' (a bar shows as it stands only before two characters that are "
                             "neither letters nor digits, such as '|  ')");
      }
      Echo(echo);
      return 3;
    }
    // Codes that place the cursor settle a pending wrap. The others keep it, so a letter written
    // after a colour code past column 80 is still noted.
    if (c1 == 'C' || c1 == 'N' || c1 == 'X') wrapped_ = false;
    switch (c1) {
      case 'C': column_ = 1, row_ = 1; break;
      case 'N': column_ = 1, NextRow(); break;
      case 'X': {
        const std::string_view fields = tail.substr(2, 4);
        if (fields.size() < 4) {
          Note("ends in a cut cursor code '|XY" + Visible(fields) +
               "' (|XY takes a column and a row of two characters each)");
          Echo("|XY" + std::string(fields));
          return 3 + fields.size();
        }
        int column = FieldValue(fields.substr(0, 2));
        int row = FieldValue(fields.substr(2, 2));
        // Zero, which blanks and unreadable fields also give, keeps the current coordinate: '|XY10
        // 0' goes to column 10 of the same row.
        if (column == 0) column = column_;
        if (row == 0) row = row_;
        if (column < 1 || column > kColumns || row < 1 || row > kRows) {
          Note("has the cursor code '|XY" + Visible(fields) + "', which points off the screen (to " +
               "column " + std::to_string(column) + ", row " + std::to_string(row) +
               "), so the cursor stays where it is");
        } else {
          column_ = column, row_ = row;
        }
        // The bar, the two letters and the four field characters.
        return 7;
      }
      default: break;  // colours move nothing
    }
    return 3;
  }

  int column_;
  int row_;
  bool wrapped_ = false;  // the last character wrapped the cursor
  std::vector<std::string> problems_;
};

struct Menu {
  MenuRecord record;
  std::vector<ItemRecord> items;
};

class Linter {
 public:
  // Keeps a reference to the reader, which must outlive the Linter.
  Linter(uint64_t size, const RecordReader& read) : size_(size), read_(read) {}

  std::vector<LintWarning> Run();

 private:
  bool ReadMenus();
  void Text(int menu, int item, const std::string& area, const std::string& what,
            std::string_view text, int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;  // check reports it
    for (const std::string& problem : TraceCodedText(text, column, row).problems) {
      warnings_.push_back({menu, item, area, what + " " + problem});
    }
  }
  void Titles(int menu, int item, const std::string& area, const ItemRecord& record);
  void Reachability();

  uint64_t size_;
  const RecordReader& read_;
  ConfigRecord config_;
  std::vector<Menu> menus_;
  std::vector<LintWarning> warnings_;
};

// Returns false when the records run past the end of the file; `menus_` then holds just the menus
// read in full, since a menu cut among its items is dropped.
bool Linter::ReadMenus() {
  uint64_t at = kMenuSequenceOffset;
  for (int i = 1; i <= config_.MenuCount(); ++i) {
    // The subtraction is unsigned. It cannot wrap, because Run() checks the size against the
    // starting offset and `at` advances only after a check like this one.
    if (size_ - at < static_cast<uint64_t>(kMenuRecordBytes)) return false;
    Menu menu;
    read_(at, menu.record.bytes);
    at += kMenuRecordBytes;
    for (int j = 1; j <= menu.record.ItemCount(); ++j) {
      if (size_ - at < static_cast<uint64_t>(kItemRecordBytes)) return false;
      ItemRecord item;
      read_(at, item.bytes);
      at += kItemRecordBytes;
      menu.items.push_back(item);
    }
    menus_.push_back(std::move(menu));
  }
  return true;
}

void Linter::Titles(int menu, int item, const std::string& area, const ItemRecord& record) {
  if (record.Framed() == 0) return;
  Text(menu, item, area, "the first title", record.Title1(), config_.Title1Col(), config_.Title1Row());
  Text(menu, item, area, "the second title", record.Title2(), config_.Title2Col(),
       config_.Title2Row());
}

// Searches breadth first from menu 1, following parents and the items that open a menu. A Quit
// item counts as a way out only if its menu is reached.
void Linter::Reachability() {
  const int count = static_cast<int>(menus_.size());
  if (count == 0) return;
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  std::deque<int> queue{1};
  seen[1] = true;
  bool way_out = false;
  auto visit = [&](int number) {
    // Targets outside the file are ignored, and marking a menu before it is queued lets menus that
    // point at each other end the search.
    if (number < 1 || number > count || seen[number]) return;
    seen[number] = true;
    queue.push_back(number);
  };
  while (!queue.empty()) {
    const Menu& menu = menus_[static_cast<size_t>(queue.front() - 1)];
    queue.pop_front();
    if (menu.items.empty()) continue;  // shown, but nothing can be done there: check says so
    // Esc on a top menu ends the presentation.
    if (menu.record.Number() == menu.record.Parent()) way_out = true;
    visit(menu.record.Parent());
    for (const ItemRecord& item : menu.items) {
      if (item.Action() == static_cast<uint8_t>(ItemAction::kOpenMenu)) visit(item.TargetMenu());
      if (item.Action() == static_cast<uint8_t>(ItemAction::kQuit)) way_out = true;
    }
  }
  if (!way_out) {
    warnings_.push_back({0, 0, "presentation",
                         "there is no way out: no Quit item can be reached and Esc never reaches "
                         "a top menu, so only Ctrl-C ends it"});
  }
  // Menu 1 is where the search starts, so it needs no check. If menu 1 opens 2 and nothing reached
  // opens 3, only 3 is reported, even if 3 itself leads back to 1.
  for (int number = 2; number <= count; ++number) {
    if (seen[number]) continue;
    const size_t items = menus_[static_cast<size_t>(number - 1)].items.size();
    warnings_.push_back({number, 0, {},
                         "nothing leads to this menu, so it and its " + std::to_string(items) +
                             " item" + (items == 1 ? "" : "s") + " can never be reached"});
  }
}

std::vector<LintWarning> Linter::Run() {
  if (size_ < static_cast<uint64_t>(kMenuSequenceOffset)) return {};
  read_(kConfigOffset, config_.bytes);
  const bool complete = ReadMenus();
  for (const auto& [area, screen] : {std::pair<std::string, ItemRecord>{"intro screen", config_.IntroScreen()},
                                     {"closing screen", config_.ClosingScreen()}}) {
    if (screen.PageStart() != screen.PageEnd()) Titles(0, 0, area, screen);
  }
  // A bar of 10 from column 75 fills columns 75 to 80 with six characters, and the seventh brings
  // the warning.
  if (config_.BarLength() > 0) {
    std::string bar;
    for (int i = 0; i < config_.BarLength(); ++i) bar += config_.BarFilled();
    Text(0, 0, "frame", "the position bar (full)", bar, config_.BarCol(), config_.BarRow());
  }
  for (size_t i = 0; i < menus_.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    for (size_t j = 0; j < menus_[i].items.size(); ++j) {
      const ItemRecord& item = menus_[i].items[j];
      const int index = static_cast<int>(j + 1);
      Text(number, index, {}, "the label", item.LabelNormal(), item.LabelCol(), item.LabelRow());
      // Equal labels share one position and would give each warning twice.
      if (item.LabelSelected() != item.LabelNormal()) {
        Text(number, index, {}, "the selected label", item.LabelSelected(), item.LabelCol(),
             item.LabelRow());
      }
      if (item.Action() == static_cast<uint8_t>(ItemAction::kShowPage)) Titles(number, index, {}, item);
    }
  }
  // With menus left out, the search could call a menu unreachable that a lost one opens.
  if (complete) Reachability();
  // A member is not moved on return by itself; the explicit move avoids a copy and leaves this
  // Linter spent.
  return std::move(warnings_);
}

}  // namespace

// Takes the start position as given; Linter::Text turns away positions off the screen before
// calling.
CodedTextTrace TraceCodedText(std::string_view text, int column, int row) {
  return Tracer(column, row).Run(text);
}

// The area is used only when the menu is 0; a warning for menu 2 with item 0 starts "menu 2: ".
std::string DescribeLint(const LintWarning& warning) {
  std::string place = warning.area;
  if (warning.menu > 0) {
    place = "menu " + std::to_string(warning.menu);
    if (warning.item > 0) place += ", item " + std::to_string(warning.item);
  }
  return place + ": " + warning.text;
}

std::vector<LintWarning> LintDataFile(uint64_t size, const RecordReader& read) {
  return Linter(size, read).Run();
}

std::vector<LintWarning> LintDataFile(std::span<const uint8_t> file) {
  // The lambda does no bounds check of its own and relies on Linter asking only for ranges inside
  // the size passed here.
  return LintDataFile(file.size(), [file](uint64_t offset, std::span<uint8_t> out) {
    std::copy_n(file.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
  });
}

}  // namespace cellshow
