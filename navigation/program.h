#pragma once
// The program entry's part that does not depend on where the screen goes: play
// the presentation and turn every way the run can end into a status and the
// text due on standard output.

#include <string>

#include "presentation/player.h"

namespace cellshow {

struct Outcome {
  int status = 0;
  std::string stdout_text;
};

// Runs the player to its end. Presents the last picture before returning.
Outcome PlayPresentation(Player& player);

}  // namespace cellshow
