#include "apps/cellshow/player_screen.h"

#include "authoring/base/tool_error.h"
#include "console/screen.h"
#include "navigation/menu.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"
#include "presentation/loader.h"
#include "presentation/player.h"

namespace cellshow::tool {

PcState PlayerScreen(const PlayerScreenRequest& request) {
  ScriptedFrontend frontend;
  // Only the last screen counts; a long scroll-in must not fill memory.
  frontend.set_record_frames(false);
  for (int i = 1; i < request.item; ++i) frontend.Extended(scan::kDown);
  if (request.open_item) frontend.Key(key::kEnter);
  VirtualPc pc(frontend);
  PlayFileSystem files = PlayFilesFor(*request.target);
  Player player(pc, files);
  player.data_file_name = request.target->data_file_name;
  player.data_file_name_given = true;
  try {
    LoadPresentation(player);
    // The screen as the player's start leaves it for the first menu.
    ClearScreen(pc);
    SetBrightBack(pc, player.config.BrightBack());
    if (player.config.CursorVisible() == 0) HideCursor(pc);
    player.current_menu = static_cast<uint8_t>(request.menu);
    MenuLoop(player);
  } catch (const ScriptExhausted&) {
    // Every key is in and the player waits for the next: this is the screen.
    return pc.State();
  } catch (const ProgramExit& exit) {
    throw ToolError("the player stops with exit status " + std::to_string(exit.status) +
                    " on the way to this screen (see 'cellshow check')");
  }
  throw ToolError("the player leaves the menu before the screen is shown");
}

}  // namespace cellshow::tool
