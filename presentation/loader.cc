/*
 * Reads the presentation into the Player: the file name from the program's trailer, then the
 * configuration, then each menu with its items. Unless the caller has supplied data_file_name,
 * ReadNameTrailer must run before LoadPresentation. The data file is left open, also by
 * FreePresentation.
 */
#include "presentation/loader.h"

#include <new>

#include "console/screen.h"
#include "platform/fatal_stop.h"

namespace cellshow {
namespace {

// Each record is read from where the last read ended. After the configuration that is 1 + 485 =
// 486, the start of the menu sequence.
int32_t CurrentPosition(Player& player) {
  const int64_t position = player.files.Position(player.data_file);
  CheckUnguarded(player.files);
  return static_cast<int32_t>(position);
}

template <typename T>
std::unique_ptr<T> Allocate() {
  // An allocation that cannot be had is the platform's heap overflow.
  try {
    return std::make_unique<T>();
  } catch (const std::bad_alloc&) {
    FatalStop(kHeapOverflowCode);
  }
}

}  // namespace

// The trailer is the last 21 bytes, so a program of 1000 bytes is read from 979: a length byte and
// up to 20 characters.
void ReadNameTrailer(Player& player) {
  File program;
  OpenForRead(player.guard(), program, player.program_path);
  const int64_t size = player.files.Size(program);
  CheckUnguarded(player.files);
  std::array<uint8_t, kNameTrailerBytes> trailer{};
  ReadAt(player.guard(), program, static_cast<int32_t>(size - kNameTrailerBytes), trailer,
         kNameTrailerBytes);
  CloseChecked(player.guard(), program);
  player.data_file_name.assign(CountedText(trailer.data(), kFileNameCapacity));
}

void LoadPresentation(Player& player) {
  SavePalette(player);
  OpenForRead(player.guard(), player.data_file, player.data_file_name);
  ReadAt(player.guard(), player.data_file, kConfigOffset, player.config.bytes,
         kConfigRecordBytes);
  player.menus.clear();
  player.menus.reserve(player.config.MenuCount());
  // The menu sequence is read record by record, back to back: through a
  // read-ahead buffer, not a move and a read of the OS for each of them.
  player.files.SetReadAhead(player.data_file, true);
  CheckUnguarded(player.files);
  for (int i = 1; i <= player.config.MenuCount(); ++i) {
    // Stored in the table before it is filled, so the player already owns it if a read fails. The
    // reference below stays good as the table grows, since the menu itself is on the heap.
    player.menus.push_back(Allocate<LoadedMenu>());
    LoadedMenu& menu = *player.menus.back();
    ReadAt(player.guard(), player.data_file, CurrentPosition(player), menu.record.bytes,
           kMenuRecordBytes);
    menu.items.reserve(menu.record.ItemCount());
    for (int j = 1; j <= menu.record.ItemCount(); ++j) {
      menu.items.push_back(Allocate<ItemRecord>());
      ReadAt(player.guard(), player.data_file, CurrentPosition(player),
             menu.items.back()->bytes, kItemRecordBytes);
    }
  }
  player.files.SetReadAhead(player.data_file, false);
  CheckUnguarded(player.files);
}

// Items are reset one by one because a vector does not promise the order in which it destroys its
// elements.
void FreePresentation(Player& player) {
  for (auto& menu : player.menus) {
    for (auto& item : menu->items) item.reset();
    menu.reset();
  }
  player.menus.clear();
}

}  // namespace cellshow
