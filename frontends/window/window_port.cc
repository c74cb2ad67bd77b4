#include "frontends/window/window_port.h"

#include <signal.h>

#include <chrono>
#include <new>
#include <stdexcept>

#include "platform/host_time.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/virtual_pc.h"

namespace cellshow::window {

void WindowPort::Show(const VirtualPc& pc, uint64_t /*frame*/) { Publish(pc.State()); }

uint64_t WindowPort::NowNs() { return MonotonicNowNs(); }

void WindowPort::Publish(const PcState& state) {
  if (have_published_ && state == published_) return;
  published_ = state;
  have_published_ = true;
  const std::optional<PcKey> walk = pointer_.Seen(state.text);
  {
    std::lock_guard lock(link_.mutex);
    link_.state = state;
    ++link_.state_serial;
    if (walk) AddKey(*walk);
  }
  if (wake_display_) wake_display_();
}

// A key leaves the window's queue only when the core has none waiting, so
// the keys typed ahead wait there, in a queue that holds as many as the
// BIOS's buffer does (display.cc).
void WindowPort::AddKey(PcKey key) {
  const PcKeyBytes bytes = BytesOfKey(key, {});
  link_.keys.insert(link_.keys.end(), bytes.bytes.begin(), bytes.bytes.begin() + bytes.count);
}

// Clicks and steps become keys in the order they came, behind the keys
// typed before them.
void WindowPort::TakePointer() {
  while (!link_.pointer.empty()) {
    for (const PcKey key : pointer_.Keys(link_.pointer.front())) AddKey(key);
    link_.pointer.pop_front();
  }
}

void WindowPort::TakeInput(ArrivedKeys& arrived) {
  TakePointer();
  if (arrived.size() == 0 && !link_.keys.empty()) {
    if (link_.keys.front() == key::kExtended && link_.keys.size() > 1) {
      arrived.Add(PcKeyBytes::Extended(link_.keys[1]));
      link_.keys.erase(link_.keys.begin(), link_.keys.begin() + 2);
    } else {
      arrived.Add(PcKeyBytes::Character(link_.keys.front()));
      link_.keys.pop_front();
    }
  }
  if (link_.ctrl_break) {
    link_.ctrl_break = false;
    arrived.AddCtrlBreak();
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

InputWake WindowPort::AwaitInput(std::optional<uint64_t> deadline_ns, bool /*for_key*/,
                                 ArrivedKeys& arrived) {
  std::unique_lock lock(link_.mutex);
  const uint64_t before = arrived.arrivals();
  TakeInput(arrived);
  if (arrived.arrivals() != before) return InputWake::kInput;
  if (deadline_ns) {
    const uint64_t now_ns = MonotonicNowNs();
    if (now_ns >= *deadline_ns) return InputWake::kDeadline;
    link_.changed.wait_for(lock,
                           std::chrono::nanoseconds(static_cast<int64_t>(*deadline_ns - now_ns)));
  } else {
    link_.changed.wait(lock);
  }
  TakeInput(arrived);
  return arrived.arrivals() != before ? InputWake::kInput : InputWake::kDeadline;
}

}  // namespace cellshow::window
