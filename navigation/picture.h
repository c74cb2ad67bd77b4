#pragma once
// Reading a picture from the data file straight onto the text screen.

#include <cstdint>

#include "presentation/player.h"

namespace cellshow {

// The byte count of [start, end): 0 for a reversed range.
int64_t RangeLength(int32_t start, int32_t end);

// Reads the range onto the screen from its top-left cell. Only what fits on
// one screen is read; a reversed range reads nothing.
void ReadScreenPicture(Player& player, int32_t start, int32_t end);

}  // namespace cellshow
