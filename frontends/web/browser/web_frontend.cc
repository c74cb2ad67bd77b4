#include "frontends/web/browser/web_frontend.h"

#include <emscripten.h>

#include "platform/host_time.h"

namespace cellshow::web {
namespace {

// The page's side of the front end: Module.cellshowHost (player_element.js).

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

constexpr double kNoDeadline = -1;
constexpr double kNsPerMs = 1e6;

}  // namespace

void BrowserPageHost::Draw(const pixels::Picture& picture, int y0, int y1, uint32_t frame) {
  HostDraw(picture.pixels.data(), picture.width, picture.height, y0, y1, frame);
}

uint32_t BrowserPageHost::TakeKey() { return HostTakeKey(); }

// The page's timers take milliseconds, and fractions of them.
void BrowserPageHost::WaitForKey(std::optional<uint64_t> timeout_ns) {
  HostWaitForKey(timeout_ns ? static_cast<double>(*timeout_ns) / kNsPerMs : kNoDeadline);
}

void BrowserPageHost::Sleep(uint64_t ns) { HostSleep(static_cast<double>(ns) / kNsPerMs); }

uint64_t BrowserPageHost::NowNs() { return MonotonicNowNs(); }

WebFrontend::WebFrontend() : port_(host_), core_(port_, PageWaitPolicy()) {}

}  // namespace cellshow::web
