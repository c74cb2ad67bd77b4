#pragma once
// The records of a data file read from disk without its pictures: the
// settings, every menu and every item, as the player loads them. For the
// tools that look at one menu or one page of a file of any size.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "presentation/records.h"

namespace cellshow {

struct MenuRecords {
  MenuRecord menu;
  std::vector<ItemRecord> items;
};

struct DataFileRecords {
  ConfigRecord config;
  std::vector<MenuRecords> menus;  // menu i at [i - 1]
  int64_t file_bytes = 0;

  // Item `item` of menu `menu` (both 1-based); ToolError, in words that say
  // what the file has, when there is no such menu or item.
  const ItemRecord& Item(int menu, int item) const;
  // Throws ToolError when there is no menu `menu`.
  void CheckMenu(int menu) const;
};

// Throws ToolError when the file cannot be read or its records do not fit.
DataFileRecords ReadDataFileRecords(const std::filesystem::path& path);
// The same for a data file in memory (a manifest packed for the purpose);
// `name` names it in messages.
DataFileRecords ReadDataFileRecords(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace cellshow
