#pragma once
// The screen the player shows at a menu, with an item selected, or at the
// page that item opens: taken by running the player's own menu loop and page
// viewer on the scripted front end, from a cleared screen in the
// presentation's settings, until they wait for the next key.

#include "authoring/play_source.h"
#include "platform/pc_state.h"

namespace cellshow::tool {

struct PlayerScreenRequest {
  const PlayTarget* target = nullptr;  // the data file, a program's or a packed manifest's
  int menu = 1;
  int item = 1;            // selected with Down from the first
  bool open_item = false;  // then Enter: the page (or whatever the item does)
};

// Throws ToolError when the player stops with an error on the way.
PcState PlayerScreen(const PlayerScreenRequest& request);

}  // namespace cellshow::tool
