/*
 * Both writes undo a pending fade before the text reaches the player's console, while Flush and
 * Row go straight to it, palette untouched.
 */
#include "presentation/screen_report.h"

#include "presentation/palette.h"
#include "presentation/player.h"

namespace cellshow {

void ScreenReport::WriteCoded(std::string_view text) {
  UnfadeAtOnce(player_);
  player_.console.WriteCoded(text);
}

void ScreenReport::WriteCodedLn(std::string_view text) {
  UnfadeAtOnce(player_);
  player_.console.WriteCodedLn(text);
}

void ScreenReport::Flush() { player_.console.Flush(); }

int ScreenReport::Row() const { return player_.console.Row(); }

}  // namespace cellshow
