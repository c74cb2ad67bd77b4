#pragma once
// A front end for tests, fuzzing and benchmarks: keys from a list, virtual
// time that advances on every wait without sleeping, and every presented frame
// recorded. Retraces come on the VGA's clock (platform/retrace_clock.h), as
// in every other front end, counted on the virtual time. A script that runs dry while the player waits for a key ends the
// run with ScriptExhausted, never a hang.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/virtual_pc.h"

namespace cellshow {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One key of the script: its bytes (one, or 0 and a scan code) and the virtual
// time that must pass after the previous key was delivered before it arrives.
struct ScriptedKey {
  std::vector<uint8_t> bytes;
  uint64_t delay_us = 0;
  bool ctrl_break = false;
};

// A presented state and the virtual time at which it was shown.
struct RecordedFrame : PcState {
  uint64_t time_us = 0;

  bool SameAs(const VirtualPc& pc) const { return static_cast<const PcState&>(*this) == pc.State(); }
};

// One wait of the player, as a log entry: what it waited for, when, and the
// state of the machine as the wait began.
enum class WaitKind { kKeyTest, kKeyWait, kRetrace, kDelay, kRelease };

struct WaitRecord {
  WaitKind kind = WaitKind::kKeyTest;
  uint64_t at_us = 0;
  uint32_t delay_us = 0;      // the length asked for, for kDelay
  size_t keys_delivered = 0;  // script keys delivered before this wait
  bool key_found = false;     // for kKeyTest: a key was there when it returned
  PcState state;
};

class ScriptedFrontend final : public Frontend {
 public:
  // When frame `frame` of the retrace clock (platform/retrace_clock.h)
  // begins on the virtual clock, in its whole microseconds: the first at or
  // after the frame's start. The virtual clock's frame 0 begins at 0.
  static uint64_t FrameStartUs(uint64_t frame);

  ScriptedFrontend() = default;

  // Script building. Delays are virtual and relative to the previous key.
  ScriptedFrontend& Key(uint8_t byte, uint64_t delay_us = 0);
  ScriptedFrontend& Extended(uint8_t scan_code, uint64_t delay_us = 0);
  ScriptedFrontend& Keys(const std::string& plain);
  ScriptedFrontend& CtrlBreak(uint64_t delay_us = 0);

  // Bounds for fuzzing: the run ends with ScriptExhausted past these.
  void set_max_frames(size_t frames) { max_frames_ = frames; }
  // Every retrace, delay, key test and release counts as a wait.
  void set_max_waits(size_t waits) { max_waits_ = waits; }
  void set_start_time_us(uint64_t t) { now_us_ = t; }
  void set_record_frames(bool on) { record_frames_ = on; }
  // Logs every wait with the machine's state, for tests of the order of
  // steps (off by default: each entry holds a whole PcState).
  void set_log_waits(bool on) { log_waits_ = on; }

  const std::vector<RecordedFrame>& frames() const { return frames_; }
  const std::vector<std::string>& trace() const { return trace_; }
  const std::vector<WaitRecord>& waits() const { return waits_; }
  uint64_t now_us() const { return now_us_; }
  size_t retraces() const { return retraces_; }
  size_t releases() const { return releases_; }
  size_t finishes() const { return finishes_; }
  size_t abandons() const { return abandons_; }
  bool script_done() const { return next_key_ >= script_.size(); }

  void PollKeys(VirtualPc& pc) override;
  void WaitForKey(VirtualPc& pc) override;
  void WaitRetrace(VirtualPc& pc) override;
  void Delay(VirtualPc& pc, uint32_t microseconds) override;
  void ReleaseTimeSlice(VirtualPc& pc) override;
  uint64_t TimeOfDayMicroseconds() override { return now_us_; }
  void Present(const VirtualPc& pc) override { Record(pc); }
  void Finish(const VirtualPc& pc) override {
    ++finishes_;
    Record(pc);
  }
  void Abandon() override { ++abandons_; }
  void Note(std::string_view step) override { trace_.emplace_back(step); }

 private:
  void Record(const VirtualPc& pc);
  void CountWait(WaitKind kind, const VirtualPc& pc, uint32_t delay_us = 0);
  void Deliver(VirtualPc& pc);
  // Called when the player waits for a key that may never come.
  void IdleStep(VirtualPc& pc);

  std::vector<ScriptedKey> script_;
  size_t next_key_ = 0;
  uint64_t last_delivery_us_ = 0;
  std::vector<RecordedFrame> frames_;
  std::vector<std::string> trace_;
  std::vector<WaitRecord> waits_;
  uint64_t now_us_ = 0;
  size_t retraces_ = 0;
  size_t releases_ = 0;
  size_t finishes_ = 0;
  size_t abandons_ = 0;
  size_t idle_polls_ = 0;
  size_t max_frames_ = 1'000'000;
  size_t max_waits_ = SIZE_MAX;
  size_t wait_count_ = 0;
  bool record_frames_ = true;
  bool log_waits_ = false;
};

}  // namespace cellshow
