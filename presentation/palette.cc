/*
 * Keeps the faded mark in step with the palette on screen: fades start from or return to the saved
 * copy, which only SavePalette changes, and restoring does nothing unless the mark is set.
 */
#include "presentation/palette.h"

#include "console/screen.h"
#include "presentation/player.h"

namespace cellshow {

void SavePalette(Player& player) {
  ReadPalette(player.pc, player.palette.saved_);
  player.palette.faded_ = false;
}

void FadeOutAndMark(Player& player) {
  FadeOut(player.pc, player.palette.saved_, player.config.FadeDelay());
  player.palette.faded_ = true;
}

void FadeInIfFaded(Player& player) {
  if (!player.palette.faded_) return;
  FadeIn(player.pc, player.palette.saved_, player.config.FadeDelay());
  player.palette.faded_ = false;
}

void UnfadeAtOnce(Player& player) {
  if (!player.palette.faded_) return;
  // Levels count from 0, so this is full brightness.
  SetPaletteLevel(player.pc, player.palette.saved_, kFadeSteps - 1);
  player.palette.faded_ = false;
}

}  // namespace cellshow
