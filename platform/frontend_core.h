#pragma once
// The waits of every front end, written once: the key test, the key wait,
// the retrace, the delay and the time-slice release of the `Frontend`
// interface, the rule that tells a player with nothing to do but wait for a
// key, and the rule by which keys that have arrived move into the PC's
// keyboard buffer. A front end supplies three things (`FrontendPort`): show
// the machine's state in a given frame, wait for input until a deadline,
// and the time now. The terminal, the window and the browser are each such
// a port; a new front end is another.
//
// The rules:
// - Frames and retraces come from one `RetraceClock`, started when the core
//   is made.
// - Retraces and delays are timed from the player's own clock, the waits it
//   has made end to end, which may trail the host's by at most the port's
//   lag limit (none: every wait is timed from now). A timer that fires late
//   then makes the next wait shorter; time lost beyond the limit (a tab in
//   the background, a key wait) is not made up.
// - A retrace wait shows the machine when the retrace begins; the first
//   picture of all goes up when the wait starts, as nothing is shown yet.
// - A key test shows the machine, takes the keys that arrived and, when
//   there is none, waits up to the port's short key-test wait. One that
//   follows a key test or a release with nothing in between (nothing new
//   shown, no retrace, no delay, no key) is a player with nothing to do but
//   wait for a key: it sleeps until a key, a signal or the port's own next
//   deadline (the next blink, for a port that draws blinking itself only
//   when shown). A release gives up the processor until a key or one frame
//   from now, and sleeps as an idle key test does after one.
// - A key moves into the PC's buffer once the player has read the last
//   (one key: one byte, or 0 and a scan code); the rest wait in arrival
//   order. Ctrl-Break is raised as soon as it arrives.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/pc_keyboard.h"
#include "platform/pc_state.h"
#include "platform/retrace_clock.h"

namespace cellshow {

class VirtualPc;

// Keys that have arrived and are not in the PC's buffer yet.
class ArrivedKeys {
 public:
  // A key's bytes; its Ctrl-Break, if it is that.
  void Add(const PcKeyBytes& key);
  void AddCtrlBreak();
  // Adds the bytes of keys one after the other, as a terminal's decoder
  // gives them: a character, or 0 and a scan code.
  void AddBytes(const uint8_t* bytes, size_t count);
  bool empty() const { return keys_.empty() && !ctrl_break_; }
  size_t size() const { return keys_.size(); }
  // Counts every key and Ctrl-Break added, so that a wait can tell whether
  // anything came while it waited.
  uint64_t arrivals() const { return arrivals_; }
  // Moves the first key into `pc`'s buffer if that is empty, and Ctrl-Break.
  void MoveInto(VirtualPc& pc);

 private:
  std::deque<PcKeyBytes> keys_;
  bool ctrl_break_ = false;
  uint64_t arrivals_ = 0;
};

// What ended a port's wait for input.
enum class InputWake {
  kInput,     // keys (or other input) arrived
  kSignal,    // something outside asks for the picture again (a resize)
  kDeadline,  // the deadline passed, or the wait gave way early
};

class FrontendPort {
 public:
  virtual ~FrontendPort() = default;
  // Shows the machine's state (pc.State()) as it looks in retrace frame
  // `frame`. Called on every wait; a state already shown may cost nothing.
  virtual void Show(const VirtualPc& pc, uint64_t frame) = 0;
  // Takes the keys that have arrived into `arrived`; when none had, sleeps
  // until input arrives, a signal comes or `deadline_ns` passes (none: no
  // limit), and takes what came. A deadline already passed takes what has
  // arrived without waiting. `for_key` says whether a key ends the wait
  // (a key wait, a key test, a release) or is only taken (a retrace, a
  // delay): a port may sleep through keys then. May return early; throws
  // ProgramExit when the run has ended from outside (a signal, a closed
  // window, a hang-up).
  virtual InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                               ArrivedKeys& arrived) = 0;
  // The host's monotonic clock, in nanoseconds.
  virtual uint64_t NowNs() = 0;
  // The port's own next deadline for a player that waits for a key with
  // nothing else to do (the next blink of a port that only draws when
  // shown); none to sleep until a key or a signal.
  virtual std::optional<uint64_t> IdleDeadlineNs(const PcState& /*state*/,
                                                 const RetraceClock& /*clock*/) {
    return std::nullopt;
  }
};

struct WaitPolicy {
  // How long a key test that finds no key waits for one, when the player
  // has been busy since the last.
  uint64_t key_test_wait_ns = 1'000'000;
  // How far the player's clock may trail the host's.
  uint64_t max_lag_ns = 0;
};

class FrontendCore {
 public:
  FrontendCore(FrontendPort& port, WaitPolicy policy);
  FrontendCore(const FrontendCore&) = delete;
  FrontendCore& operator=(const FrontendCore&) = delete;

  const RetraceClock& clock() const { return clock_; }

  // The waits of `Frontend`, as that interface describes them.
  void PollKeys(VirtualPc& pc);
  void WaitForKey(VirtualPc& pc);
  void WaitRetrace(VirtualPc& pc);
  void Delay(VirtualPc& pc, uint32_t microseconds);
  void ReleaseTimeSlice(VirtualPc& pc);
  uint64_t TimeOfDayMicroseconds();
  void Present(const VirtualPc& pc);

 private:
  static bool KeyReady(const VirtualPc& pc);
  // Waits for input once and moves what came; shows again when asked.
  InputWake Await(VirtualPc& pc, std::optional<uint64_t> deadline_ns, bool for_key);
  // Waits until `deadline_ns`, or with `until_key` until a key is ready.
  void WaitUntil(VirtualPc& pc, uint64_t deadline_ns, bool until_key);
  // Sleeps until a key, a signal or the port's idle deadline.
  void SleepForKey(VirtualPc& pc);
  // Brings the player's clock to within `max_lag_ns` of the host's.
  void CatchUp(uint64_t max_lag_ns);

  FrontendPort& port_;
  WaitPolicy policy_;
  RetraceClock clock_;
  // The player's own clock: the retraces and delays waited for, end to end.
  uint64_t player_ns_;
  ArrivedKeys arrived_;
  // The state last shown, to tell a key loop that draws from one that waits.
  std::optional<PcState> shown_;
  // Nothing has happened since the last key test or release that found no
  // key: the next one sleeps until there is something to do.
  bool idle_ = false;
};

}  // namespace cellshow
