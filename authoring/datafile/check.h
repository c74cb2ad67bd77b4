#pragma once
// Checking a data file against the limits that a well-formed presentation
// keeps. The player trusts its file; this is where an author learns, in
// words, which value of which menu and item is outside them.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The same for a file of `size` bytes that is not held in memory: `read`
// fills its span from the file's `offset` (always inside the file). Only the
// records are read, never the pictures, so a file of any size costs a few
// megabytes at most.
using RecordReader = std::function<void(uint64_t offset, std::span<uint8_t> out)>;
std::vector<Finding> CheckDataFile(uint64_t size, const RecordReader& read);

struct LintWarning;
struct DataFileReport {
  std::vector<Finding> findings;      // outside the format's limits
  std::vector<LintWarning> warnings;  // within them, but plays badly (lint.h)
};

// Checks and lints the data file at `path`, reading only its records.
// Throws ToolError when it cannot be read or is no data file (a manifest).
DataFileReport CheckDataFileOnDisk(const std::filesystem::path& path);

}  // namespace cellshow
