/*
 * Turns a player's waits into calls on a port and hands arrived keys to the PC one at a time.
 * Every sleep goes through Await, which moves keys from arrived_ to the PC before and after it.
 * Present clears idle_ when the state has changed, and PollKeys and ReleaseTimeSlice set it anew
 * as they end, so that the next of them knows which wait to use. WaitRetrace and Delay share
 * player_ns_, which they move forward and then wait for.
 */
#include "platform/frontend_core.h"

#include <algorithm>

#include "platform/host_time.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace {

constexpr uint64_t kNsPerUs = 1000;

}  // namespace

void ArrivedKeys::Add(const PcKeyBytes& key) {
  if (key.ctrl_break) AddCtrlBreak();
  if (key.count == 0) return;
  keys_.push_back(PcKeyBytes{key.bytes, key.count, false});
  ++arrivals_;
}

void ArrivedKeys::AddCtrlBreak() {
  ctrl_break_ = true;
  ++arrivals_;
}

void ArrivedKeys::AddBytes(const uint8_t* bytes, size_t count) {
  for (size_t at = 0; at < count;) {
    // A 0 at the very end has no scan code to pair with and goes in as a character: 0, 59, 65
    // gives an extended key, then a character.
    if (bytes[at] == 0 && at + 1 < count) {
      Add(PcKeyBytes::Extended(bytes[at + 1]));
      at += 2;
    } else {
      Add(PcKeyBytes::Character(bytes[at]));
      ++at;
    }
  }
}

void ArrivedKeys::MoveInto(VirtualPc& pc) {
  if (ctrl_break_) {
    ctrl_break_ = false;
    pc.RaiseCtrlBreak();
  }
  if (keys_.empty() || !pc.KeyBufferEmpty()) return;
  const PcKeyBytes key = keys_.front();
  keys_.pop_front();
  for (uint8_t i = 0; i < key.count; ++i) pc.PushKey(key.bytes[i]);
}

FrontendCore::FrontendCore(FrontendPort& port, WaitPolicy policy)
    : port_(port), policy_(policy), clock_(port.NowNs()), player_ns_(clock_.start_ns()) {}

bool FrontendCore::KeyReady(const VirtualPc& pc) {
  return !pc.KeyBufferEmpty() || pc.CtrlBreakPending();
}

void FrontendCore::Present(const VirtualPc& pc) {
  if (!shown_ || *shown_ != pc.State()) {
    shown_ = pc.State();
    idle_ = false;
  }
  port_.Show(pc, clock_.FrameAt(port_.NowNs()));
}

InputWake FrontendCore::Await(VirtualPc& pc, std::optional<uint64_t> deadline_ns, bool for_key) {
  arrived_.MoveInto(pc);
  const InputWake wake = port_.AwaitInput(deadline_ns, for_key, arrived_);
  arrived_.MoveInto(pc);
  if (wake == InputWake::kSignal) Present(pc);
  return wake;
}

void FrontendCore::WaitUntil(VirtualPc& pc, uint64_t deadline_ns, bool until_key) {
  for (;;) {
    arrived_.MoveInto(pc);
    if (until_key && KeyReady(pc)) return;
    if (port_.NowNs() >= deadline_ns) return;
    Await(pc, deadline_ns, until_key);
  }
}

void FrontendCore::SleepForKey(VirtualPc& pc) {
  // Asked once, so that early returns in the loop do not push the deadline back.
  const std::optional<uint64_t> deadline_ns = port_.IdleDeadlineNs(pc.State(), clock_);
  for (;;) {
    arrived_.MoveInto(pc);
    if (KeyReady(pc)) break;
    if (deadline_ns && port_.NowNs() >= *deadline_ns) break;
    if (Await(pc, deadline_ns, /*for_key=*/true) == InputWake::kSignal) break;
  }
  // Time spent waiting for a key is not owed to the next retrace or delay.
  CatchUp(0);
  Present(pc);
}

void FrontendCore::CatchUp(uint64_t max_lag_ns) {
  const uint64_t now_ns = port_.NowNs();
  // The test keeps the subtraction from wrapping below zero, and max keeps the clock from running
  // backwards: with a limit of 5 ms at 100 ms, a clock at 80 moves to 95 and one at 97 stays.
  if (now_ns > max_lag_ns) player_ns_ = std::max(player_ns_, now_ns - max_lag_ns);
}

void FrontendCore::PollKeys(VirtualPc& pc) {
  Present(pc);
  Await(pc, port_.NowNs(), /*for_key=*/true);  // what has arrived, without waiting
  if (!KeyReady(pc)) {
    if (idle_) {
      SleepForKey(pc);
    } else if (policy_.key_test_wait_ns > 0) {
      WaitUntil(pc, port_.NowNs() + policy_.key_test_wait_ns, /*until_key=*/true);
    }
  }
  // Also set after a sleep that a signal or the idle deadline ended, so the next test sleeps again
  // at once.
  idle_ = !KeyReady(pc);
}

void FrontendCore::WaitForKey(VirtualPc& pc) {
  idle_ = false;
  Present(pc);
  while (!KeyReady(pc)) SleepForKey(pc);
}

void FrontendCore::WaitRetrace(VirtualPc& pc) {
  idle_ = false;
  // Nothing is on the screen yet: the machine's first picture goes up now,
  // not a frame later, when the retrace it waits for begins.
  if (!shown_) Present(pc);
  CatchUp(policy_.max_lag_ns);
  player_ns_ = clock_.NextRetrace(player_ns_);
  WaitUntil(pc, player_ns_, /*until_key=*/false);
  Present(pc);
}

void FrontendCore::Delay(VirtualPc& pc, uint32_t microseconds) {
  idle_ = false;
  Present(pc);
  // A wait of nothing gives nothing away.
  if (microseconds == 0) return;
  CatchUp(policy_.max_lag_ns);
  // With a limit of 5 ms and a clock 2 ms behind, a 10 ms delay waits 8 ms.
  player_ns_ += uint64_t{microseconds} * kNsPerUs;
  WaitUntil(pc, player_ns_, /*until_key=*/false);
}

void FrontendCore::ReleaseTimeSlice(VirtualPc& pc) {
  Present(pc);
  // Takes only keys already in arrived_; the port is first asked in the waits below.
  arrived_.MoveInto(pc);
  if (!KeyReady(pc)) {
    if (idle_) {
      SleepForKey(pc);
    } else {
      WaitUntil(pc, port_.NowNs() + FrameStartNs(1), /*until_key=*/true);
    }
  }
  idle_ = !KeyReady(pc);
}

uint64_t FrontendCore::TimeOfDayMicroseconds() { return LocalTimeOfDayMicroseconds(); }

}  // namespace cellshow
