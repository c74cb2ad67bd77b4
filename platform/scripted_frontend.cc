#include "platform/scripted_frontend.h"

#include <algorithm>
#include <cstring>

#include "platform/retrace_clock.h"

namespace cellshow {
namespace {

// Empty key polls in a row, with no retrace or delay in between, after which a
// drained script is taken as a key wait that will never end.
constexpr size_t kIdlePollLimit = 2000;

constexpr uint64_t kNsPerUs = 1000;

// The first whole microsecond at or after the next retrace after `now_us`.
uint64_t NextRetraceUs(uint64_t now_us) {
  const uint64_t next_ns = FrameStartNs(FrameAtNs(now_us * kNsPerUs) + 1);
  return (next_ns + kNsPerUs - 1) / kNsPerUs;
}

}  // namespace

uint64_t ScriptedFrontend::FrameStartUs(uint64_t frame) {
  return (FrameStartNs(frame) + kNsPerUs - 1) / kNsPerUs;
}

ScriptedFrontend& ScriptedFrontend::Key(uint8_t byte, uint64_t delay_us) {
  script_.push_back({{byte}, delay_us, false});
  return *this;
}

ScriptedFrontend& ScriptedFrontend::Extended(uint8_t scan_code, uint64_t delay_us) {
  script_.push_back({{0, scan_code}, delay_us, false});
  return *this;
}

ScriptedFrontend& ScriptedFrontend::Keys(const std::string& plain) {
  for (const char c : plain) Key(static_cast<uint8_t>(c));
  return *this;
}

ScriptedFrontend& ScriptedFrontend::CtrlBreak(uint64_t delay_us) {
  script_.push_back({{}, delay_us, true});
  return *this;
}

void ScriptedFrontend::Record(const VirtualPc& pc) {
  if (!record_frames_) return;
  if (!frames_.empty() && frames_.back().SameAs(pc)) return;
  if (frames_.size() >= max_frames_) throw ScriptExhausted("frame limit reached");
  RecordedFrame frame;
  static_cast<PcState&>(frame) = pc.State();
  frame.time_us = now_us_;
  frames_.push_back(frame);
}

void ScriptedFrontend::CountWait(WaitKind kind, const VirtualPc& pc, uint32_t delay_us) {
  if (++wait_count_ > max_waits_) throw ScriptExhausted("wait limit reached");
  if (log_waits_) waits_.push_back({kind, now_us_, delay_us, next_key_, false, pc.State()});
}

void ScriptedFrontend::Deliver(VirtualPc& pc) {
  // Keys arrive one at a time, as a person types: the next only once the
  // buffer is empty and its delay has passed.
  if (next_key_ >= script_.size() || !pc.KeyBufferEmpty() || pc.CtrlBreakPending()) return;
  const ScriptedKey& key = script_[next_key_];
  if (now_us_ < last_delivery_us_ + key.delay_us) return;
  ++next_key_;
  last_delivery_us_ = now_us_;
  if (key.ctrl_break) {
    pc.RaiseCtrlBreak();
    return;
  }
  for (const uint8_t b : key.bytes) pc.PushKey(b);
}

void ScriptedFrontend::IdleStep(VirtualPc& pc) {
  if (next_key_ >= script_.size() && pc.KeyBufferEmpty() && !pc.CtrlBreakPending()) {
    if (++idle_polls_ > kIdlePollLimit) {
      throw ScriptExhausted("key script ran dry while the player waits for a key");
    }
  }
}

void ScriptedFrontend::PollKeys(VirtualPc& pc) {
  CountWait(WaitKind::kKeyTest, pc);
  Record(pc);
  Deliver(pc);
  if (pc.KeyBufferEmpty() && !pc.CtrlBreakPending()) {
    // A key test that finds nothing costs a millisecond of virtual time, as
    // the terminal's does, so delayed keys arrive even in a tight poll.
    now_us_ += 1000;
    IdleStep(pc);
    Deliver(pc);
  }
  if (log_waits_) waits_.back().key_found = !pc.KeyBufferEmpty() || pc.CtrlBreakPending();
}

void ScriptedFrontend::WaitForKey(VirtualPc& pc) {
  CountWait(WaitKind::kKeyWait, pc);
  Record(pc);
  while (pc.KeyBufferEmpty() && !pc.CtrlBreakPending()) {
    Deliver(pc);
    if (!pc.KeyBufferEmpty() || pc.CtrlBreakPending()) break;
    if (next_key_ >= script_.size()) {
      throw ScriptExhausted("key script ran dry while the player waits for a key");
    }
    const ScriptedKey& key = script_[next_key_];
    now_us_ = std::max(now_us_, last_delivery_us_ + key.delay_us);
  }
}

void ScriptedFrontend::WaitRetrace(VirtualPc& pc) {
  CountWait(WaitKind::kRetrace, pc);
  now_us_ = NextRetraceUs(now_us_);
  ++retraces_;
  idle_polls_ = 0;
  Record(pc);
  Deliver(pc);
}

void ScriptedFrontend::Delay(VirtualPc& pc, uint32_t microseconds) {
  CountWait(WaitKind::kDelay, pc, microseconds);
  Record(pc);
  now_us_ += microseconds;
  idle_polls_ = 0;
  Deliver(pc);
}

void ScriptedFrontend::ReleaseTimeSlice(VirtualPc& pc) {
  CountWait(WaitKind::kRelease, pc);
  ++releases_;
  // Until a key or the next frame, whichever comes first.
  uint64_t until = NextRetraceUs(now_us_);
  if (next_key_ < script_.size()) {
    until = std::min(until, std::max(now_us_, last_delivery_us_ + script_[next_key_].delay_us));
  }
  now_us_ = until;
  IdleStep(pc);
  Deliver(pc);
}

}  // namespace cellshow
