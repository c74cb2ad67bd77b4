#pragma once
// Checking a data file against the limits that a well-formed presentation
// keeps. The player trusts its file; this is where an author learns, in
// words, which value of which menu and item is outside them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cellshow {

struct Finding {
  int menu = 0;       // 1-based menu number; 0 when the value is not in a menu
  int item = 0;       // 1-based item number in that menu; 0 for the menu's own record
  std::string area;   // where, when menu is 0: "file", "settings", "intro screen", ...
  std::string field;  // the field's name, e.g. "TargetMenu"
  int64_t value = 0;  // the value found
  std::string problem;   // what is wrong, in a few plain words
  std::string expected;  // what the value should be
};

// "menu 2, item 3: TargetMenu is 9, the menu to open does not exist (expected 1 to 4)".
std::string DescribeFinding(const Finding& finding);

// Every value of `file` outside the format's limits, in file order. Never
// reads outside `file`, whatever it holds.
std::vector<Finding> CheckDataFile(std::span<const uint8_t> file);

}  // namespace cellshow
