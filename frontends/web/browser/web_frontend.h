#pragma once
// The browser front end: the exact picture of the PC screen (pixels/) drawn
// into the page's canvas, keys from the page's keyboard events, and time
// from the page's clock. Every wait of the player gives the browser back its
// thread (Asyncify unwinds the player's stack and resumes it later), and a
// player waiting for a key sleeps until a key comes or something on the
// screen blinks: an idle page runs nothing. The waits are the front-end
// core's (platform/frontend_core.h) over the page's port (../page_port.h).
//
// The page's script (apps/web/player_element.js) is the other half: it keeps
// the keys that arrive, draws the changed blocks (at once after a quiet
// spell, else on the next animation frame), and offers the player's exports
// as downloads.

#include <cstdint>
#include <span>
#include <vector>

#include "frontends/web/page_port.h"
#include "platform/frontend.h"
#include "platform/frontend_core.h"

namespace cellshow::web {

// The page's side, through Module.cellshowHost.
class BrowserPageHost final : public PageHost {
 public:
  void Draw(const pixels::Picture& picture, std::span<const pixels::CellBlock> blocks,
            uint32_t frame) override;
  void Text(const ScreenText& text) override;
  uint32_t TakeKey() override;
  void WaitForKey(std::optional<uint64_t> timeout_ns) override;
  void Sleep(uint64_t ns) override;
  uint64_t NowNs() override;

 private:
  std::vector<int32_t> rects_;  // the blocks of a draw, in pixels, for the page
};

class WebFrontend final : public Frontend {
 public:
  WebFrontend();

  void PollKeys(VirtualPc& pc) override { core_.PollKeys(pc); }
  void WaitForKey(VirtualPc& pc) override { core_.WaitForKey(pc); }
  void WaitRetrace(VirtualPc& pc) override { core_.WaitRetrace(pc); }
  void Delay(VirtualPc& pc, uint32_t microseconds) override { core_.Delay(pc, microseconds); }
  void ReleaseTimeSlice(VirtualPc& pc) override { core_.ReleaseTimeSlice(pc); }
  uint64_t TimeOfDayMicroseconds() override { return core_.TimeOfDayMicroseconds(); }
  void Present(const VirtualPc& pc) override { core_.Present(pc); }

 private:
  BrowserPageHost host_;
  PagePort port_;
  FrontendCore core_;
};

}  // namespace cellshow::web
