#pragma once
// Finding the presentation, bringing its settings, menus and items into memory,
// and releasing them. Pictures stay in the open data file.

#include "presentation/player.h"

namespace cellshow {

// DataFileName := the name in the last 21 bytes of the player's program file.
void ReadNameTrailer(Player& player);
// Saves the palette, opens the data file (it stays open) and reads the
// ConfigRecord, every MenuRecord and every ItemRecord.
void LoadPresentation(Player& player);
// Releases every item (ascending) before its menu, menus in ascending order.
void FreePresentation(Player& player);

}  // namespace cellshow
