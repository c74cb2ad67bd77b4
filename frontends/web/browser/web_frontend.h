#pragma once
// The browser front end: the exact picture of the PC screen (pixels/) drawn
// into the page's canvas, keys from the page's keyboard events, and time
// from the page's clock. Every wait of the player gives the browser back its
// thread (Asyncify unwinds the player's stack and resumes it later), and a
// player waiting for a key sleeps until a key comes or something on the
// screen blinks: an idle page runs nothing.
//
// The page's script (apps/web/player_element.js) is the other half: it keeps
// the keys that arrive, draws the changed rows on the next animation frame,
// and offers the player's exports as downloads.

#include <cstdint>
#include <optional>

#include "frontends/web/screen_text.h"
#include "pixels/screen_picture.h"
#include "platform/frontend.h"
#include "platform/retrace_clock.h"

namespace cellshow::web {

class WebFrontend final : public Frontend {
 public:
  WebFrontend();

  void PollKeys(VirtualPc& pc) override;
  void WaitForKey(VirtualPc& pc) override;
  void WaitRetrace(VirtualPc& pc) override;
  void Delay(VirtualPc& pc, uint32_t microseconds) override;
  void ReleaseTimeSlice(VirtualPc& pc) override;
  uint64_t TimeOfDayMicroseconds() override;
  void Present(const VirtualPc& pc) override;

 private:
  // Brings the player's clock up to the page's, when it has fallen behind by
  // more than a browser's timers can be late (a tab in the background, a
  // key wait).
  void CatchUp(uint64_t max_lag_ns);
  // Sleeps until the page's clock reaches `target_ns`.
  void SleepUntil(uint64_t target_ns);
  // Moves the keys that have arrived into the PC's buffer; true if any did.
  bool TakeKeys(VirtualPc& pc);
  // Sleeps until a key arrives, the screen next changes its look by itself,
  // or `deadline_ns` (none: no limit), whichever comes first.
  void SleepForKey(VirtualPc& pc, std::optional<uint64_t> deadline_ns);
  bool KeyReady(const VirtualPc& pc) const;

  RetraceClock retrace_;
  // The player's own clock, on the page's: the retraces and delays it has
  // waited for, end to end. Waits are timed from it, not from when the
  // browser's last timer happened to fire, so a timer that fires late makes
  // the next wait shorter and a fade or a scroll-in keeps the pace of the
  // display's retraces.
  uint64_t clock_ns_;
  pixels::ScreenRenderer renderer_;
  ScreenTextWatch text_watch_;
  // A key test that follows a key test or a release with nothing between is
  // the player waiting with nothing else to do.
  bool idle_ = false;
};

}  // namespace cellshow::web
