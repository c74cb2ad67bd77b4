#pragma once
// The menu loop: the current menu over its background, the highlight moved by
// the cursor keys, Enter carrying out the selected item's action, B and T
// exporting its page, Esc backing out.

#include "presentation/player.h"

namespace cellshow {

// Starts with item `first_item` of the current menu selected, or item 1 when
// it has no such item.
void MenuLoop(Player& player, uint8_t first_item = 1);
// Clears the screen, reads the current menu's background onto it and fades in
// if the palette was left faded.
void DrawMenuBackground(Player& player);

}  // namespace cellshow
