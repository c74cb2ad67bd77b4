/*
 * Polls until a key byte is there; with IdleRelease off it spins without yielding.
 */
#include "navigation/key_wait.h"

namespace cellshow {

uint8_t WaitKey(Player& player) {
  while (!player.console.KeyWaiting()) {
    if (player.config.IdleRelease() != 0) ReleaseTimeSlice(player.pc, player.multitasker_kind);
  }
  return player.console.ReadKey();
}

}  // namespace cellshow
