#pragma once
// The spine of the player: start-up in a fixed order, the menus, and shutdown.

#include "presentation/player.h"

namespace cellshow {

void Run(Player& player);
void Shutdown(Player& player);

}  // namespace cellshow
