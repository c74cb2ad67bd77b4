#pragma once
// What packs clean but plays badly: a presentation with no way out, labels
// and titles that run past column 80 or off the screen, colour codes that
// are no codes (or are cut off), cursor codes that point off the screen, and
// menus (with their items) that nothing leads to. These are warnings, not
// limits of the format: the player shows each of them in a defined way.

#include <string>
#include <vector>

#include "authoring/datafile/check.h"

namespace cellshow {

struct LintWarning {
  int menu = 0;      // 1-based; 0 when not in a menu
  int item = 0;      // 1-based; 0 for the menu itself
  std::string area;  // when menu is 0: "presentation", "frame", "intro screen", ...
  std::string text;  // what plays badly, in a sentence
};

// "menu 2, item 3: the label runs past column 80 ...".
std::string DescribeLint(const LintWarning& warning);

// The warnings for a data file, read as CheckDataFile reads it (records
// that do not fit in the file are left to check).
std::vector<LintWarning> LintDataFile(uint64_t size, const RecordReader& read);
std::vector<LintWarning> LintDataFile(std::span<const uint8_t> file);

// Where a coded text written from (column, row) leaves the cursor, as the
// player's colour-code writer moves it, and what in it plays badly.
struct CodedTextTrace {
  int end_column = 1;
  int end_row = 1;
  std::vector<std::string> problems;
};
CodedTextTrace TraceCodedText(std::string_view text, int column, int row);

}  // namespace cellshow
