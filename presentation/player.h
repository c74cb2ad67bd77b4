#pragma once
// The program-wide state of one player: what the loader reads, what the run
// changes, and the machine it plays on. Operations take it by reference, so a
// process (a test, a fuzzer) can run many players one after another.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/idle.h"
#include "files/guarded.h"
#include "platform/file_layer.h"
#include "platform/os_program_path.h"
#include "platform/virtual_pc.h"
#include "presentation/palette.h"
#include "presentation/records.h"
#include "presentation/screen_report.h"

namespace cellshow {

// A loaded menu: its record block, and its items beside it (the record's 4-byte
// item slots cannot hold a pointer on this machine).
struct LoadedMenu {
  MenuRecord record;
  std::vector<std::unique_ptr<ItemRecord>> items;  // item j at items[j - 1]
};

struct Player {
  explicit Player(VirtualPc& machine, FileSystem& fs = PosixFileSystem())
      : pc(machine), console(machine), files(fs), report(*this) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  Guard guard() { return Guard{files, report}; }

  // Menu `number` (1-based) if it was loaded, else null.
  const LoadedMenu* Menu(int number) const {
    if (number < 1 || number > static_cast<int>(menus.size())) return nullptr;
    return menus[number - 1].get();
  }
  // Item `index` (1-based) of menu `number`, if both exist.
  const ItemRecord* Item(int number, int index) const {
    const LoadedMenu* menu = Menu(number);
    if (menu == nullptr || index < 1 || index > static_cast<int>(menu->items.size())) {
      return nullptr;
    }
    return menu->items[index - 1].get();
  }

  VirtualPc& pc;
  Console console;
  FileLayer files;
  ScreenReport report;  // the console, with the palette put back first

  // Where the name trailer is read from: the running program file.
  std::string program_path = ProgramFileToOpen();
  // Set when the caller has put the data file's name into data_file_name
  // itself (cellshow play of a data file): Run then reads no trailer.
  bool data_file_name_given = false;

  ConfigRecord config;
  std::vector<std::unique_ptr<LoadedMenu>> menus;  // MenuTable, menu i at [i - 1]
  uint8_t current_menu = 0;
  // The selected item of the current menu (1-based) while the menu loop
  // runs, and where it left it: a tool that restarts a changed
  // presentation reads it to come back to the same item.
  uint8_t current_item = 0;
  std::string data_file_name;  // DataFileName: the bytes of the name, as found
  PaletteFade palette;  // SavedPalette and PaletteFaded
  uint8_t export_counter = 0;
  MultitaskerKind multitasker_kind = MultitaskerKind::kNone;
  File data_file;
};

}  // namespace cellshow
