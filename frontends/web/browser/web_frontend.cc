#include "frontends/web/browser/web_frontend.h"

#include <emscripten.h>

#include <algorithm>

#include "frontends/web/browser_keys.h"
#include "frontends/web/web_clock.h"
#include "platform/virtual_pc.h"

namespace cellshow::web {
namespace {

// The page's side of the front end: Module.cellshowHost (player_element.js).

EM_JS(double, HostNowMs, (), { return performance.now(); });

// The rows y0 to y1 - 1 of the picture at `pixels` (RGBA, `width` wide) have
// changed; the page draws them on its next animation frame.
EM_JS(void, HostDraw, (const uint8_t* pixels, int width, int height, int y0, int y1, uint32_t frame), {
  Module.cellshowHost.draw(pixels, width, height, y0, y1, frame);
});

// The next key that arrived, packed (browser_keys.h), or 0.
EM_JS(uint32_t, HostTakeKey, (), { return Module.cellshowHost.takeKey(); });

// Resolves when a key arrives, or after `timeout_ms` (negative: never).
EM_ASYNC_JS(void, HostWaitForKey, (double timeout_ms), {
  await Module.cellshowHost.waitForKey(timeout_ms);
});

EM_ASYNC_JS(void, HostSleep, (double ms), { await Module.cellshowHost.sleep(ms); });

EM_JS(double, HostTimeOfDayMs, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
         now.getMilliseconds();
});

constexpr double kNoDeadline = -1;
// How far the player's clock may trail the page's before it gives up on the
// time lost: a few frames of late timers.
constexpr double kMaxLagMs = 4 * kFrameMs;

}  // namespace

WebFrontend::WebFrontend()
    : epoch_ms_(HostNowMs()), renderer_(pixels::ScreenOptions{pixels::FontWidth::kNine,
                                                             pixels::PixelFormat::kRgba32}) {}

double WebFrontend::ElapsedMs() const { return HostNowMs() - epoch_ms_; }

void WebFrontend::CatchUp(double max_lag_ms) {
  clock_ms_ = std::max(clock_ms_, ElapsedMs() - max_lag_ms);
}

void WebFrontend::SleepUntil(double target_ms) {
  const double wait_ms = target_ms - ElapsedMs();
  if (wait_ms > 0) HostSleep(wait_ms);
}

void WebFrontend::Present(const VirtualPc& pc) {
  const uint32_t frame = FrameAt(ElapsedMs());
  const pixels::ChangedRows rows = renderer_.Update(pc.State(), frame);
  if (rows.empty()) return;
  const pixels::Picture& picture = renderer_.picture();
  HostDraw(picture.pixels.data(), picture.width, picture.height, rows.first * pixels::kCellHeight,
           rows.end * pixels::kCellHeight, frame);
}

bool WebFrontend::KeyReady(const VirtualPc& pc) const {
  return !pc.KeyBufferEmpty() || pc.CtrlBreakPending();
}

bool WebFrontend::TakeKeys(VirtualPc& pc) {
  bool any = false;
  for (uint32_t packed = HostTakeKey(); packed != 0; packed = HostTakeKey()) {
    const PcKeyBytes key = UnpackKeyBytes(packed);
    if (key.ctrl_break) pc.RaiseCtrlBreak();
    for (int i = 0; i < key.count; ++i) pc.PushKey(key.bytes[static_cast<size_t>(i)]);
    any = true;
  }
  return any;
}

void WebFrontend::SleepForKey(VirtualPc& pc, double deadline_ms) {
  if (TakeKeys(pc)) return;
  const double now_ms = ElapsedMs();
  double until_ms = deadline_ms;
  if (const auto change = NextLookChange(pc.State(), FrameAt(now_ms))) {
    const double change_ms = FrameStartMs(*change);
    if (until_ms < 0 || change_ms < until_ms) until_ms = change_ms;
  }
  HostWaitForKey(until_ms < 0 ? kNoDeadline : std::max(0.0, until_ms - now_ms));
  // Time spent waiting for a key is not owed to the next retrace or delay.
  CatchUp(0);
  TakeKeys(pc);
  Present(pc);
}

void WebFrontend::PollKeys(VirtualPc& pc) {
  Present(pc);
  if (TakeKeys(pc)) {
    idle_ = false;
    return;
  }
  // The first test after other work returns at once (a scroll-in tests for
  // a key after every step); a second in a row is a key loop with nothing
  // else to do.
  if (idle_) SleepForKey(pc, kNoDeadline);
  idle_ = !KeyReady(pc);
}

void WebFrontend::WaitForKey(VirtualPc& pc) {
  idle_ = false;
  Present(pc);
  while (!KeyReady(pc)) SleepForKey(pc, kNoDeadline);
}

void WebFrontend::WaitRetrace(VirtualPc& pc) {
  idle_ = false;
  CatchUp(kMaxLagMs);
  clock_ms_ = NextRetraceMs(clock_ms_);
  SleepUntil(clock_ms_);
  Present(pc);
}

void WebFrontend::Delay(VirtualPc& pc, uint32_t microseconds) {
  idle_ = false;
  Present(pc);
  // A wait of nothing gives nothing away: the browser would make it a few
  // milliseconds.
  if (microseconds == 0) return;
  CatchUp(kMaxLagMs);
  clock_ms_ += microseconds / 1000.0;
  SleepUntil(clock_ms_);
}

void WebFrontend::ReleaseTimeSlice(VirtualPc& pc) {
  Present(pc);
  SleepForKey(pc, idle_ ? kNoDeadline : ElapsedMs() + kFrameMs);
  idle_ = !KeyReady(pc);
}

uint64_t WebFrontend::TimeOfDayMicroseconds() {
  return static_cast<uint64_t>(HostTimeOfDayMs() * 1000.0);
}

}  // namespace cellshow::web
