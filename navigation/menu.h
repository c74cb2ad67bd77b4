#pragma once
// The menu loop: the current menu over its background, the highlight moved by
// the cursor keys, Enter carrying out the selected item's action, B and T
// exporting its page, Esc backing out.

#include "presentation/player.h"

namespace cellshow {

void MenuLoop(Player& player);
// Clears the screen, reads the current menu's background onto it and fades in
// if the palette was left faded.
void DrawMenuBackground(Player& player);

}  // namespace cellshow
