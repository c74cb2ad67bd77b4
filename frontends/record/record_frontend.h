#pragma once
// The front end of a recording: the player runs on the front-end core
// (platform/frontend_core.h) as in any other front end, over a port whose
// clock is virtual, so that no wait is slept, and whose keys come from a
// keys script (keys_script.h) at the times it gives. Every change of the
// picture goes to a `PictureSink` with its time: a new state shown, and the
// cursor's and blinking characters' phases as they turn while a state
// stays (pixels/look_change.h). A picture that looks as the last adds
// nothing.
//
// The run ends when the presentation ends, when the script has run out
// and the player waits for a key, or at the longest time allowed; in each
// case the last picture is held for the hold time (not past the longest
// time), then the sink is told the end.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "frontends/record/keys_script.h"
#include "platform/frontend.h"
#include "platform/frontend_core.h"
#include "platform/retrace_clock.h"

namespace cellshow::record {

// Where a recording's bytes go, in order.
using ByteWriter = std::function<void(std::span<const uint8_t>)>;

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // The picture of `pc`'s state in retrace frame `frame` is shown from
  // `time_ns` of the run on.
  virtual void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) = 0;
  // The run ended at `time_ns`: the last picture lasts until then.
  virtual void End(uint64_t time_ns) = 0;
};

struct RecordSettings {
  uint64_t hold_ns = 2'000'000'000;
  uint64_t max_time_ns = 600'000'000'000;
  // Off: the cursor and blinking characters keep the phase of frame 0
  // (both shown), and never turn.
  bool blink = true;
};

enum class RecordEnd {
  kPresentation,  // the presentation ended by itself (or was left)
  kKeysDone,      // the script ran out and the player waited for a key
  kMaxTime,       // the longest time allowed was reached
};

class RecordPort final : public FrontendPort {
 public:
  RecordPort(std::vector<KeyStep> script, const RecordSettings& settings, PictureSink& sink);

  void Show(const VirtualPc& pc, uint64_t frame) override;
  InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                       ArrivedKeys& arrived) override;
  uint64_t NowNs() override { return now_ns_; }

  // Holds the last picture and tells the sink the end; once.
  void End();
  std::optional<RecordEnd> ended() const { return ended_; }
  uint64_t keys_typed() const { return keys_typed_; }

 private:
  // Takes the waits, and an `idle` when the player is waiting for a key.
  void SettleScript(bool player_idle);
  // Moves the clock to `end_ns`, offering the blink phases that turn on
  // the way.
  void RunClockTo(uint64_t end_ns);
  // The same, and stops the run if `time_ns` is past the longest time.
  void AdvanceTo(uint64_t time_ns);
  void Offer(uint64_t frame);
  [[noreturn]] void Stop(RecordEnd why);

  std::vector<KeyStep> script_;
  size_t next_step_ = 0;
  // When the next key is due: the script's own clock.
  uint64_t script_ns_ = 0;
  RecordSettings settings_;
  PictureSink& sink_;
  RetraceClock clock_{0};
  uint64_t now_ns_ = 0;
  const VirtualPc* pc_ = nullptr;
  // What the sink was given last.
  std::optional<PcState> offered_state_;
  bool offered_cursor_ = false;
  bool offered_characters_ = false;
  std::optional<RecordEnd> ended_;
  bool told_end_ = false;
  uint64_t keys_typed_ = 0;
};

// A `Frontend` of the waits of the core over a RecordPort.
class RecordFrontend final : public Frontend {
 public:
  RecordFrontend(std::vector<KeyStep> script, const RecordSettings& settings, PictureSink& sink);

  void PollKeys(VirtualPc& pc) override { core_.PollKeys(pc); }
  void WaitForKey(VirtualPc& pc) override { core_.WaitForKey(pc); }
  void WaitRetrace(VirtualPc& pc) override { core_.WaitRetrace(pc); }
  void Delay(VirtualPc& pc, uint32_t microseconds) override { core_.Delay(pc, microseconds); }
  void ReleaseTimeSlice(VirtualPc& pc) override { core_.ReleaseTimeSlice(pc); }
  // The run's own clock: the same recording every time it is made.
  uint64_t TimeOfDayMicroseconds() override { return port_.NowNs() / 1000; }
  void Present(const VirtualPc& pc) override { core_.Present(pc); }
  void Finish(const VirtualPc& pc) override;
  void Abandon() override { port_.End(); }
  bool PictureShown() const override { return false; }

  std::optional<RecordEnd> ended() const { return port_.ended(); }
  uint64_t NowNs() { return port_.NowNs(); }
  uint64_t keys_typed() const { return port_.keys_typed(); }

 private:
  RecordPort port_;
  FrontendCore core_;
};

}  // namespace cellshow::record
