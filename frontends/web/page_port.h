#pragma once
// The browser page as a port of the front-end core (platform/
// frontend_core.h): a state is shown by drawing the cells whose look changed
// in that frame and handing the page those blocks of cells; input is waited for by
// suspending the player until a key event or the deadline. An idle player
// sleeps only until something on the screen next blinks, since the page
// draws only what it is given. The page's own side is a `PageHost`: the
// browser's (frontends/web/browser/) or a test's.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frontends/web/screen_text.h"
#include "pixels/screen_picture.h"
#include "platform/frontend_core.h"
#include "platform/pointer_keys.h"

namespace cellshow::web {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // The cells of `blocks` (never none) have changed in `picture`, in
  // retrace frame `frame`: only they need drawing again.
  virtual void Draw(const pixels::Picture& picture, std::span<const pixels::CellBlock> blocks,
                    uint32_t frame) = 0;
  // The screen's text changed: its rows, and where a highlight went, for
  // the page's screen-reader copy of the screen.
  virtual void Text(const ScreenText& text) = 0;
  // The next key (or pointer event) that arrived, packed (browser_keys.h),
  // or 0.
  virtual uint32_t TakeKey() = 0;
  // Returns when a key arrives, or after `timeout_ns` (none: no limit).
  virtual void WaitForKey(std::optional<uint64_t> timeout_ns) = 0;
  // Returns after `ns`, keys or not.
  virtual void Sleep(uint64_t ns) = 0;
  // The page's monotonic clock in nanoseconds.
  virtual uint64_t NowNs() = 0;
};

// How the page's player waits: a key test after other work returns at once
// (a scroll-in tests for a key after every step, and the browser would make
// any wait a few milliseconds), and the player's clock may trail the page's
// by a few frames of late timers.
WaitPolicy PageWaitPolicy();

class PagePort final : public FrontendPort {
 public:
  explicit PagePort(PageHost& host);

  void Show(const VirtualPc& pc, uint64_t frame) override;
  // A retrace or a delay sleeps through keys, which the page keeps: only a
  // wait that a key ends tells the page the player waits for one.
  InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                       ArrivedKeys& arrived) override;
  uint64_t NowNs() override { return host_.NowNs(); }
  std::optional<uint64_t> IdleDeadlineNs(const PcState& state, const RetraceClock& clock) override;

 private:
  void TakeKeys(ArrivedKeys& arrived);

  PageHost& host_;
  pixels::ScreenRenderer renderer_;
  ScreenTextWatch text_watch_;
  PointerKeys pointer_;
  std::vector<PcKey> pointer_keys_;  // a walk's next key, from a screen shown
};

}  // namespace cellshow::web
