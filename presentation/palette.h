#pragma once
// The palette every fade returns to, and whether the screen is faded out
// now. Whoever fades out marks it and whoever draws next fades back in, so
// only the operations below touch the flag: a fade-out that nobody
// undoes, or a fade-in over a palette that was never faded, cannot happen.
// A run that a failure ends has its palette put back at once, not faded.

#include "platform/pc_state.h"

namespace cellshow {

struct Player;

class PaletteFade {
 public:
  // The palette as loading found it: full brightness for every fade.
  const DacPalette& saved() const { return saved_; }
  bool faded() const { return faded_; }

 private:
  friend void SavePalette(Player& player);
  friend void FadeOutAndMark(Player& player);
  friend void FadeInIfFaded(Player& player);
  friend void UnfadeAtOnce(Player& player);

  DacPalette saved_{};
  bool faded_ = false;
};

// Saves the palette as it is now, before anything is drawn; not faded.
void SavePalette(Player& player);
// Fades out from the saved palette, FadeDelay a step, and marks it faded.
void FadeOutAndMark(Player& player);
// When faded: fades back in to the saved palette, FadeDelay a step, and
// clears the mark. Otherwise nothing.
void FadeInIfFaded(Player& player);
// When faded: the saved palette at once, without a fade, and the mark
// cleared. Before an error report or a fatal stop is shown: the run is
// ending, and a report written black on black tells nobody anything.
void UnfadeAtOnce(Player& player);

}  // namespace cellshow
