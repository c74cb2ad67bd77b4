#include "frontends/web/browser/web_frontend.h"

#include <emscripten.h>

#include <algorithm>

#include "frontends/web/browser_keys.h"
#include "frontends/web/screen_text.h"
#include "pixels/look_change.h"
#include "platform/host_time.h"
#include "platform/virtual_pc.h"

namespace cellshow::web {
namespace {

// The page's side of the front end: Module.cellshowHost (player_element.js).

// The rows y0 to y1 - 1 of the picture at `pixels` (RGBA, `width` wide) have
// changed; the page draws them on its next animation frame.
EM_JS(void, HostDraw, (const uint8_t* pixels, int width, int height, int y0, int y1, uint32_t frame), {
  Module.cellshowHost.draw(pixels, width, height, y0, y1, frame);
});

// The screen's rows as text, '\n' between them, and where the highlight
// moved to (row -1: nowhere), for the page's screen-reader copy of the screen.
EM_JS(void, HostText, (const char* rows, int row, int first_column, int end_column), {
  Module.cellshowHost.text(UTF8ToString(rows), row, first_column, end_column);
});

// The next key that arrived, packed (browser_keys.h), or 0.
EM_JS(uint32_t, HostTakeKey, (), { return Module.cellshowHost.takeKey(); });

// Resolves when a key arrives, or after `timeout_ms` (negative: never).
EM_ASYNC_JS(void, HostWaitForKey, (double timeout_ms), {
  await Module.cellshowHost.waitForKey(timeout_ms);
});

EM_ASYNC_JS(void, HostSleep, (double ms), { await Module.cellshowHost.sleep(ms); });

constexpr double kNoDeadline = -1;
constexpr double kNsPerMs = 1e6;
constexpr uint64_t kNsPerUs = 1000;
// How far the player's clock may trail the page's before it gives up on the
// time lost: a few frames of late timers.
constexpr uint64_t kMaxLagFrames = 4;

// The page's timers take milliseconds, and fractions of them.
double MsOf(uint64_t ns) { return static_cast<double>(ns) / kNsPerMs; }

}  // namespace

WebFrontend::WebFrontend()
    : retrace_(MonotonicNowNs()),
      clock_ns_(retrace_.start_ns()),
      renderer_(pixels::ScreenOptions{pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32}) {}

void WebFrontend::CatchUp(uint64_t max_lag_ns) {
  const uint64_t now_ns = MonotonicNowNs();
  if (now_ns > max_lag_ns) clock_ns_ = std::max(clock_ns_, now_ns - max_lag_ns);
}

void WebFrontend::SleepUntil(uint64_t target_ns) {
  const uint64_t now_ns = MonotonicNowNs();
  if (target_ns > now_ns) HostSleep(MsOf(target_ns - now_ns));
}

void WebFrontend::Present(const VirtualPc& pc) {
  // The blink phases repeat every 32 frames, so the frame number may wrap.
  const auto frame = static_cast<uint32_t>(retrace_.FrameAt(MonotonicNowNs()));
  if (const auto text = text_watch_.Update(pc.State().text)) {
    HostText(JoinedRows(*text).c_str(), text->highlight.row, text->highlight.first_column,
             text->highlight.end_column);
  }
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

void WebFrontend::SleepForKey(VirtualPc& pc, std::optional<uint64_t> deadline_ns) {
  if (TakeKeys(pc)) return;
  const uint64_t now_ns = MonotonicNowNs();
  std::optional<uint64_t> until_ns = deadline_ns;
  if (const auto change = pixels::NextLookChange(pc.State(), retrace_.FrameAt(now_ns))) {
    const uint64_t change_ns = retrace_.StartOf(*change);
    if (!until_ns || change_ns < *until_ns) until_ns = change_ns;
  }
  HostWaitForKey(until_ns ? MsOf(*until_ns > now_ns ? *until_ns - now_ns : 0) : kNoDeadline);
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
  if (idle_) SleepForKey(pc, std::nullopt);
  idle_ = !KeyReady(pc);
}

void WebFrontend::WaitForKey(VirtualPc& pc) {
  idle_ = false;
  Present(pc);
  while (!KeyReady(pc)) SleepForKey(pc, std::nullopt);
}

void WebFrontend::WaitRetrace(VirtualPc& pc) {
  idle_ = false;
  CatchUp(FrameStartNs(kMaxLagFrames));
  clock_ns_ = retrace_.NextRetrace(clock_ns_);
  SleepUntil(clock_ns_);
  Present(pc);
}

void WebFrontend::Delay(VirtualPc& pc, uint32_t microseconds) {
  idle_ = false;
  Present(pc);
  // A wait of nothing gives nothing away: the browser would make it a few
  // milliseconds.
  if (microseconds == 0) return;
  CatchUp(FrameStartNs(kMaxLagFrames));
  clock_ns_ += uint64_t{microseconds} * kNsPerUs;
  SleepUntil(clock_ns_);
}

void WebFrontend::ReleaseTimeSlice(VirtualPc& pc) {
  Present(pc);
  if (idle_) {
    SleepForKey(pc, std::nullopt);
  } else {
    SleepForKey(pc, MonotonicNowNs() + FrameStartNs(1));
  }
  idle_ = !KeyReady(pc);
}

uint64_t WebFrontend::TimeOfDayMicroseconds() { return LocalTimeOfDayMicroseconds(); }

}  // namespace cellshow::web
