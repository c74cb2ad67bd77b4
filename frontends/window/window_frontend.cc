/*
 * Joins the front-end core, a port and a display around one shared link, and presents them as a
 * single front end. The player's calls go to the core, which shows states and waits for input
 * through the port, while signals are written straight into the link. The window object is built
 * first and its display started second, so a failed start yields a reason and no front end. After
 * the run, the last picture is held until the link reports a reason to stop.
 */
#include "frontends/window/window_frontend.h"

#include <signal.h>

#include <cstdlib>

#include "frontends/window/display.h"
#include "frontends/window/stop_signals.h"
#include "frontends/window/held_end.h"
#include "frontends/window/window_link.h"
#include "frontends/window/window_port.h"
#include "platform/frontend_core.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace window {
namespace {

// The window is a port of the front-end core (window_port.h).
class Window final : public WindowFrontend {
 public:
  // Members are built in declaration order, so the link exists before the port and the signal
  // callback that use it. The display is still null here, since opening it can fail and Start has
  // to report that.
  explicit Window(const WindowOptions& options)
      : port_(link_, [this] { WakeDisplay(); }),
        core_(port_, WaitPolicy{}),
        signals_(std::make_unique<StopSignals>([this](int signo) { TakeSignal(signo); })),
        options_(options) {}

  bool Start(std::string* error) {
    DisplayOptions display;
    display.title = options_.title;
    display.layout = options_.layout;
    display.painter = options_.painter;
    display.full_screen = options_.full_screen;
    display_ = Display::Open(link_, core_.clock(), display, error);
    return display_ != nullptr;
  }

  void PollKeys(VirtualPc& pc) override { core_.PollKeys(pc); }
  void WaitForKey(VirtualPc& pc) override { core_.WaitForKey(pc); }
  void WaitRetrace(VirtualPc& pc) override { core_.WaitRetrace(pc); }
  void Delay(VirtualPc& pc, uint32_t microseconds) override { core_.Delay(pc, microseconds); }
  void ReleaseTimeSlice(VirtualPc& pc) override { core_.ReleaseTimeSlice(pc); }
  uint64_t TimeOfDayMicroseconds() override { return core_.TimeOfDayMicroseconds(); }

  void Present(const VirtualPc& pc) override {
    if (finished_) return;
    core_.Present(pc);
  }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    // Present must run before the flag is set, because it returns early once finished_ is true.
    Present(pc);
    finished_ = true;
  }

  std::optional<int> HoldLastPicture(std::string_view stdout_text, std::string_view report_text,
                                     int status) override {
    finished_ = true;
    if (!display_) return std::nullopt;
    // Publish locks the link's mutex itself, so it has to be called before the lock is taken
    // below.
    port_.Publish(HeldPicture(port_.published(), stdout_text, report_text));
    {
      std::lock_guard lock(link_.mutex);
      link_.title = EndedTitle(options_.title, status);
      ++link_.title_serial;
    }
    // Publish skips the wake when the state is unchanged, so the new title needs a wake of its
    // own.
    display_->Wake();
    std::unique_lock lock(link_.mutex);
    // Keys typed for the player are not the one that dismisses its end.
    link_.keys.clear();
    link_.ctrl_break = false;
    // Only a press counted after this point ends the wait: with 12 counted so far, the 13th does.
    // A window already closed or ended satisfies the condition at once.
    const uint64_t presses = link_.presses;
    link_.changed.wait(lock, [&] {
      return link_.presses != presses || link_.closed || link_.end_signal != 0 || link_.ended;
    });
    const int signo = link_.end_signal;
    lock.unlock();
    // The lock is released first because the display's thread shares this mutex.
    display_.reset();
    // SIGTERM, which is 15, gives 143.
    if (signo != 0) return 128 + signo;
    return std::nullopt;
  }

 private:
  void TakeSignal(int signo) {
    std::lock_guard lock(link_.mutex);
    // The first signal decides the exit status; later ones only wake the waiter again.
    if (link_.end_signal == 0) link_.end_signal = signo;
    link_.changed.notify_all();
  }

  void WakeDisplay() {
    // Null before Start has opened the display and again after HoldLastPicture has closed it.
    if (display_) display_->Wake();
  }

  WindowLink link_;
  WindowPort port_;
  FrontendCore core_;
  // Before the display: the signals are blocked before its thread starts,
  // and unblocked only after it has ended.
  std::unique_ptr<StopSignals> signals_;
  std::unique_ptr<Display> display_;
  WindowOptions options_;
  bool finished_ = false;
};

}  // namespace
}  // namespace window

std::unique_ptr<WindowFrontend> WindowFrontend::Open(const WindowOptions& options,
                                                     std::string* error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as not set.
  if ((x11 == nullptr || *x11 == 0) && (wayland == nullptr || *wayland == 0)) {
    *error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  auto window = std::make_unique<window::Window>(options);
  std::string reason;
  if (!window->Start(&reason)) {
    *error = "cannot open a window: " + reason;
    return nullptr;
  }
  return window;
}

}  // namespace cellshow
