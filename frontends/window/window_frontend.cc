#include "frontends/window/window_frontend.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "frontends/window/display.h"
#include "frontends/window/stop_signals.h"
#include "frontends/window/held_end.h"
#include "frontends/window/window_link.h"
#include "platform/host_time.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/retrace_clock.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace window {
namespace {

// A key test waits this long for a key when the player is busy between
// tests; one with nothing done since the last sleeps until a key.
constexpr uint64_t kKeyPollWaitNs = 1'000'000;
constexpr uint64_t kNsPerUs = 1000;

class Window final : public WindowFrontend {
 public:
  explicit Window(const WindowOptions& options)
      : signals_(std::make_unique<StopSignals>([this](int signo) { TakeSignal(signo); })),
        options_(options) {}

  bool Start(std::string* error) {
    DisplayOptions display;
    display.title = options_.title;
    display.layout = options_.layout;
    display.painter = options_.painter;
    display.full_screen = options_.full_screen;
    display_ = Display::Open(link_, clock_, display, error);
    return display_ != nullptr;
  }

  void PollKeys(VirtualPc& pc) override {
    Present(pc);
    if (idle_) {
      WaitUntil(pc, std::nullopt, /*until_key=*/true);
    } else {
      WaitUntil(pc, MonotonicNowNs() + kKeyPollWaitNs, /*until_key=*/true);
    }
    idle_ = !KeyReady(pc);
  }

  void WaitForKey(VirtualPc& pc) override {
    idle_ = false;
    Present(pc);
    WaitUntil(pc, std::nullopt, /*until_key=*/true);
  }

  void WaitRetrace(VirtualPc& pc) override {
    idle_ = false;
    WaitUntil(pc, clock_.NextRetrace(MonotonicNowNs()), /*until_key=*/false);
    Present(pc);
  }

  void Delay(VirtualPc& pc, uint32_t microseconds) override {
    idle_ = false;
    Present(pc);
    WaitUntil(pc, MonotonicNowNs() + uint64_t{microseconds} * kNsPerUs, /*until_key=*/false);
  }

  void ReleaseTimeSlice(VirtualPc& pc) override {
    Present(pc);
    if (idle_) {
      WaitUntil(pc, std::nullopt, /*until_key=*/true);
    } else {
      WaitUntil(pc, clock_.NextRetrace(MonotonicNowNs()), /*until_key=*/true);
    }
    idle_ = !KeyReady(pc);
  }

  uint64_t TimeOfDayMicroseconds() override { return LocalTimeOfDayMicroseconds(); }

  void Present(const VirtualPc& pc) override {
    if (finished_) return;
    Publish(pc.State());
  }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    Present(pc);
    finished_ = true;
  }

  std::optional<int> HoldLastPicture(std::string_view stdout_text, std::string_view report_text,
                                     int status) override {
    finished_ = true;
    if (!display_) return std::nullopt;
    Publish(HeldPicture(published_, stdout_text, report_text));
    {
      std::lock_guard lock(link_.mutex);
      link_.title = EndedTitle(options_.title, status);
      ++link_.title_serial;
    }
    display_->Wake();
    std::unique_lock lock(link_.mutex);
    // Keys typed for the player are not the one that dismisses its end.
    link_.keys.clear();
    link_.ctrl_break = false;
    const uint64_t presses = link_.presses;
    link_.changed.wait(lock, [&] {
      return link_.presses != presses || link_.closed || link_.end_signal != 0 || link_.ended;
    });
    const int signo = link_.end_signal;
    lock.unlock();
    display_.reset();
    if (signo != 0) return 128 + signo;
    return std::nullopt;
  }

 private:
  void TakeSignal(int signo) {
    std::lock_guard lock(link_.mutex);
    if (link_.end_signal == 0) link_.end_signal = signo;
    link_.changed.notify_all();
  }

  void Publish(const PcState& state) {
    if (have_published_ && state == published_) return;
    published_ = state;
    have_published_ = true;
    idle_ = false;
    {
      std::lock_guard lock(link_.mutex);
      link_.state = state;
      ++link_.state_serial;
    }
    if (display_) display_->Wake();
  }

  static bool KeyReady(const VirtualPc& pc) {
    return !pc.KeyBufferEmpty() || pc.CtrlBreakPending();
  }

  // A key from the window into the PC's buffer once the player has read the
  // last, so that the keys typed ahead wait in the window's queue, which
  // holds as many as the BIOS's buffer does; the ways the window ends a run.
  // Under the link's lock.
  void TakeInput(VirtualPc& pc) {
    if (pc.KeyBufferEmpty() && !link_.keys.empty()) {
      const size_t length = link_.keys.front() == key::kExtended && link_.keys.size() > 1 ? 2 : 1;
      for (size_t i = 0; i < length; ++i) {
        pc.PushKey(link_.keys.front());
        link_.keys.pop_front();
      }
    }
    if (link_.ctrl_break) {
      link_.ctrl_break = false;
      pc.RaiseCtrlBreak();
    }
    if (link_.end_signal != 0) throw ProgramExit{128 + link_.end_signal, {}};
    // Closing the window is a Ctrl-Break that cannot wait for the player to
    // read a key: nobody sees the window any more.
    if (link_.closed) throw ProgramExit{kCtrlBreakStatus, {}};
    // Memory that the display could not have is memory the player has not
    // got either: the run ends as for the player's own allocations.
    if (link_.out_of_memory) throw std::bad_alloc();
    // A window lost without anyone here closing it ends the run as a lost
    // terminal does: as a hang-up, with one plain line.
    if (link_.lost) throw ProgramExit{128 + SIGHUP, {}, link_.failure};
    if (link_.ended) throw std::runtime_error("the window failed: " + link_.failure);
  }

  // Waits until `deadline_ns` (none: no limit) or, with `until_key`, until a
  // key or Ctrl-Break is pending, taking keys all the while.
  void WaitUntil(VirtualPc& pc, std::optional<uint64_t> deadline_ns, bool until_key) {
    std::unique_lock lock(link_.mutex);
    for (;;) {
      TakeInput(pc);
      if (until_key && KeyReady(pc)) return;
      if (deadline_ns) {
        const uint64_t now_ns = MonotonicNowNs();
        if (now_ns >= *deadline_ns) return;
        link_.changed.wait_for(lock, std::chrono::nanoseconds(static_cast<int64_t>(*deadline_ns - now_ns)));
      } else {
        link_.changed.wait(lock);
      }
    }
  }

  WindowLink link_;
  RetraceClock clock_{MonotonicNowNs()};
  // Before the display: the signals are blocked before its thread starts,
  // and unblocked only after it has ended.
  std::unique_ptr<StopSignals> signals_;
  std::unique_ptr<Display> display_;
  WindowOptions options_;
  PcState published_;
  bool have_published_ = false;
  // Nothing has happened since the last key test or release that found no
  // key: the next one sleeps until there is something to do.
  bool idle_ = false;
  bool finished_ = false;
};

}  // namespace
}  // namespace window

std::unique_ptr<WindowFrontend> WindowFrontend::Open(const WindowOptions& options,
                                                     std::string* error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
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
