/*
 * Connects the virtual PC to a real terminal: it draws the screen, turns input bytes into keys and
 * does the PC's waiting. The timing and key methods are combinations of Present and WaitUntil, the
 * one loop that sleeps, reads keys and notices signals. A lost terminal is only noted in hung_up_;
 * ThrowIfEnded later turns it, or an ending signal, into a ProgramExit. Finish or, failing that,
 * the destructor gives the terminal back, and finished_ keeps this from happening twice.
 */
#include "platform/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "platform/program_exit.h"
#include "platform/terminal/control_sequences.h"
#include "platform/terminal/frame_clock.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/open_terminal.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace terminal {
namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kKeyPollWaitNs = 1'000'000;
constexpr uint64_t kFrameNs = kNanosecondsPerSecond / kFramesPerSecond;

timespec ToTimespec(uint64_t ns) {
  return timespec{static_cast<time_t>(ns / kNanosecondsPerSecond),
                  static_cast<long>(ns % kNanosecondsPerSecond)};
}

class Frontend final : public TerminalFrontend {
 public:
  Frontend(std::unique_ptr<SignalWatch> signals, std::unique_ptr<Terminal> terminal,
           ColourMode mode)
      : signals_(std::move(signals)),
        terminal_(std::move(terminal)),
        mode_(mode),
        epoch_ns_(MonotonicNowNs()) {}

  // Reached without Finish when, for example, a ProgramExit unwinds the run. No PC is at hand
  // here, so the cursor position of the last Present is used.
  ~Frontend() override {
    if (!finished_) GiveBack(last_cursor_column_, last_cursor_row_);
  }

  // Returns without sleeping when a key is already pending. Otherwise it waits up to 1 ms, so that
  // a program polling in a tight loop does not keep the processor busy.
  void PollKeys(VirtualPc& pc) override {
    ThrowIfEnded();
    Present(pc);
    ReadKeys(pc);
    ExpireKeys(pc, MonotonicNowNs());
    WaitUntil(pc, MonotonicNowNs() + kKeyPollWaitNs, /*until_key=*/true);
  }

  void WaitForKey(VirtualPc& pc) override {
    Present(pc);
    WaitUntil(pc, std::nullopt, /*until_key=*/true);
  }

  // Waits before drawing, unlike the other waits, so the frame goes out just after the tick. A key
  // does not cut the wait short but is still put in the buffer.
  void WaitRetrace(VirtualPc& pc) override {
    WaitUntil(pc, NextTickNs(epoch_ns_, MonotonicNowNs()), /*until_key=*/false);
    Present(pc);
  }

  // The product is taken in 64 bits: in 32 it would wrap from 4,294,968 microseconds, about 4.3
  // seconds.
  void Delay(VirtualPc& pc, uint32_t microseconds) override {
    Present(pc);
    WaitUntil(pc, MonotonicNowNs() + uint64_t{microseconds} * kNsPerUs, /*until_key=*/false);
  }

  void ReleaseTimeSlice(VirtualPc& pc) override {
    Present(pc);
    WaitUntil(pc, MonotonicNowNs() + kFrameNs, /*until_key=*/true);
  }

  // Microseconds since local midnight: 01:02:03 gives 3723 seconds, or 3,723,000,000 plus the
  // fraction. It starts again at midnight and follows changes of the system clock, which is why
  // the waits use the monotonic clock instead.
  uint64_t TimeOfDayMicroseconds() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const auto seconds = static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                               local.tm_sec);
    return seconds * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / kNsPerUs;
  }

  void Present(const VirtualPc& pc) override {
    if (finished_) return;
    std::string out;
    if (signals_->TakeResize()) {
      // The terminal may have reflowed or dropped what it showed.
      out += kResetAttributes;
      // Follows the attribute reset because many terminals fill a cleared screen with the current
      // background colour.
      out += kClearScreen;
      ForgetShownScreen(shown_);
    }
    out += RenderFrame(pc, mode_, shown_);
    last_cursor_column_ = pc.CursorColumn();
    last_cursor_row_ = pc.CursorRow();
    // A failed write does not throw here; the next WaitUntil or PollKeys ends the run.
    if (!out.empty() && !terminal_->Write(out)) hung_up_ = true;
  }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    Present(pc);
    GiveBack(pc.CursorColumn(), pc.CursorRow());
  }

 private:
  // Setting finished_ first turns later calls of Present and Finish, and the destructor, into
  // no-ops.
  void GiveBack(int column, int row) {
    finished_ = true;
    signals_->DisarmEmergencyRestore();
    terminal_->GiveBack(GiveBackSequence(column, row));
  }

  // An ending signal is reported once; a terminal that has gone away ends
  // every wait, since no key can come from it any more.
  void ThrowIfEnded() {
    // The exit code is 128 plus the signal number, as shells report it: signal 15 gives 143. A
    // signal is looked at before a hang-up, so its code wins.
    if (const int signo = signals_->TakeEndSignal(); signo != 0) {
      throw ProgramExit{128 + signo, {}};
    }
    if (hung_up_) throw ProgramExit{128 + SIGHUP, {}};
  }

  static uint64_t ToUs(uint64_t ns) { return ns / kNsPerUs; }

  void Deliver(VirtualPc& pc, const DecodedKeys& keys) {
    for (const uint8_t byte : keys.bytes) pc.PushKey(byte);
    if (keys.ctrl_break) pc.RaiseCtrlBreak();
  }

  // Reads blocks of up to 256 bytes until Read returns something other than data. A hang-up is
  // only noted, so keys decoded before it still reach the PC.
  void ReadKeys(VirtualPc& pc) {
    std::array<uint8_t, 256> buffer{};
    for (;;) {
      size_t count = 0;
      const Terminal::ReadResult result = terminal_->Read(buffer.data(), buffer.size(), &count);
      if (result == Terminal::ReadResult::kHangUp) hung_up_ = true;
      if (result != Terminal::ReadResult::kData) return;
      DecodedKeys keys;
      decoder_.Feed(std::span<const uint8_t>(buffer.data(), count), ToUs(MonotonicNowNs()), keys);
      Deliver(pc, keys);
    }
  }

  void ExpireKeys(VirtualPc& pc, uint64_t now_ns) {
    DecodedKeys keys;
    decoder_.Expire(ToUs(now_ns), keys);
    Deliver(pc, keys);
  }

  static bool KeyReady(const VirtualPc& pc) { return !pc.KeyBufferEmpty() || pc.CtrlBreakPending(); }

  // Waits until `deadline_ns` (none: no limit) or, with `until_key`, until a
  // key or Ctrl-Break is pending, reading keys all the while. A pending Esc
  // shortens the wait so that it is delivered on time.
  void WaitUntil(VirtualPc& pc, std::optional<uint64_t> deadline_ns, bool until_key) {
    for (;;) {
      // Tested on every round, ahead of keys and deadline, so even a wait of zero length notices
      // that the run has ended.
      ThrowIfEnded();
      const uint64_t now_ns = MonotonicNowNs();
      ExpireKeys(pc, now_ns);
      if (until_key && KeyReady(pc)) return;
      if (deadline_ns && now_ns >= *deadline_ns) return;
      std::optional<uint64_t> wake_ns = deadline_ns;
      if (const auto esc_us = decoder_.DeadlineUs()) {
        // ToUs rounds down, so the wake-up is set one microsecond late to land past the deadline:
        // 5 us becomes 6000 ns, which reads back as 6.
        const uint64_t esc_ns = *esc_us * kNsPerUs + kNsPerUs;
        if (!wake_ns || esc_ns < *wake_ns) wake_ns = esc_ns;
      }
      std::array<pollfd, 2> fds = {pollfd{terminal_->in_fd(), POLLIN, 0},
                                   pollfd{signals_->wake_fd(), POLLIN, 0}};
      timespec timeout{};
      // A wake time already past gives a zero timeout; the unsigned subtraction would otherwise
      // wrap to a huge one.
      if (wake_ns) timeout = ToTimespec(*wake_ns > now_ns ? *wake_ns - now_ns : 0);
      const int ready = ppoll(fds.data(), fds.size(), wake_ns ? &timeout : nullptr, nullptr);
      if (ready <= 0) continue;  // timed out, or interrupted by a signal
      if (fds[1].revents != 0) {
        // Emptied before the next round, or ppoll would keep reporting this descriptor as ready
        // and the loop would spin.
        signals_->Drain();
        Present(pc);  // a resize redraws at once
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
      if ((fds[0].revents & POLLIN) != 0) ReadKeys(pc);
    }
  }

  // Declared before terminal_ and therefore destroyed after it.
  std::unique_ptr<SignalWatch> signals_;
  std::unique_ptr<Terminal> terminal_;
  ColourMode mode_;
  uint64_t epoch_ns_;
  KeyDecoder decoder_;
  ShownScreen shown_;
  bool finished_ = false;
  bool hung_up_ = false;
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
};

}  // namespace

std::unique_ptr<TerminalFrontend> OpenTerminalFrontend(const TerminalOptions& options,
                                                       std::string* error) {
  // Handlers first, so that a signal during the set-up is not lost.
  auto signals = SignalWatch::Install(error);
  if (!signals) return nullptr;
  auto device = Terminal::Open(options.in_fd, options.out_fd, error);
  if (!device) return nullptr;
  // Needs the mode that Open recorded, and precedes the take-over sequence so that the restore is
  // armed before the screen changes.
  signals->ArmEmergencyRestore(options.in_fd, device->original_mode());
  if (!device->Write(TakeOverSequence())) {
    *error = "cannot write to the terminal";
    return nullptr;
  }
  return std::make_unique<Frontend>(std::move(signals), std::move(device), options.colour_mode);
}

}  // namespace terminal

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(std::string* error) {
  terminal::TerminalOptions options;
  options.colour_mode = terminal::ColourModeFromColorterm(std::getenv("COLORTERM"));
  return terminal::OpenTerminalFrontend(options, error);
}

}  // namespace cellshow
