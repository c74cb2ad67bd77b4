#pragma once
// The spine of the player: start-up in a fixed order, the menus, and shutdown.

#include "presentation/player.h"

namespace cellshow {

void Run(Player& player);
// Run without the intro, straight into menu `menu` with item `item` selected
// (when they exist): for a tool that restarts a changed presentation where
// its author was.
void RunAtMenu(Player& player, uint8_t menu, uint8_t item = 1);
void Shutdown(Player& player);

}  // namespace cellshow
