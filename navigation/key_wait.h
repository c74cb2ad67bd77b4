#pragma once
// The key wait of both loops: poll; while nothing is there, release the time
// slice when IdleRelease is on (read again on every poll); then read one byte.

#include <cstdint>

#include "presentation/player.h"

namespace cellshow {

uint8_t WaitKey(Player& player);

}  // namespace cellshow
