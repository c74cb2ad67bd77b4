#include "frontends/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "platform/program_exit.h"
#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/frame_clock.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/open_terminal.h"
#include "frontends/terminal/probe_exchange.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/size_notice.h"
#include "frontends/terminal/terminal.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace terminal {
namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kFrameNs = kNanosecondsPerSecond / kFramesPerSecond;
// A key test waits a millisecond; a player that does nothing but test for
// keys (no retrace, no delay between) waits up to a frame per test after a
// while, so that it costs next to no processor time. A key ends either
// wait at once.
constexpr uint64_t kKeyPollWaitNs = 1'000'000;
constexpr int kPollsBeforeLongWait = 16;

timespec ToTimespec(uint64_t ns) {
  return timespec{static_cast<time_t>(ns / kNanosecondsPerSecond),
                  static_cast<long>(ns % kNanosecondsPerSecond)};
}

// The PC state last drawn, so that a wait that changed nothing costs no
// rendering.
class PresentedState {
 public:
  bool Matches(const VirtualPc& pc) const { return valid_ && state_ == pc.State(); }
  void Take(const VirtualPc& pc) {
    state_ = pc.State();
    valid_ = true;
  }
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  PcState state_;
};

struct Opened {
  std::unique_ptr<SignalWatch> signals;
  std::unique_ptr<Terminal> terminal;
  TerminalCapabilities caps;
  KeyDecoder decoder;
  DecodedKeys typed;  // keys that came with the probe's answers
  bool hung_up = false;
};

class Frontend final : public TerminalFrontend {
 public:
  explicit Frontend(Opened opened)
      : signals_(std::move(opened.signals)),
        terminal_(std::move(opened.terminal)),
        caps_(opened.caps),
        decoder_(opened.decoder),
        typed_(std::move(opened.typed)),
        epoch_ns_(MonotonicNowNs()),
        hung_up_(opened.hung_up) {
    // The take-over has just cleared the screen.
    TakeWindowSize(/*clear=*/false);
  }

  ~Frontend() override {
    if (!finished_) GiveBack(last_cursor_column_, last_cursor_row_);
  }

  void PollKeys(VirtualPc& pc) override {
    ThrowIfEnded();
    Present(pc);
    ReadKeys(pc);
    ExpireKeys(pc, MonotonicNowNs());
    const uint64_t wait_ns = idle_polls_ >= kPollsBeforeLongWait ? kFrameNs : kKeyPollWaitNs;
    WaitUntil(pc, MonotonicNowNs() + wait_ns, /*until_key=*/true);
    if (KeyReady(pc)) {
      idle_polls_ = 0;
    } else if (idle_polls_ < kPollsBeforeLongWait) {
      ++idle_polls_;
    }
  }

  void WaitForKey(VirtualPc& pc) override {
    idle_polls_ = 0;
    Present(pc);
    WaitUntil(pc, std::nullopt, /*until_key=*/true);
  }

  void WaitRetrace(VirtualPc& pc) override {
    idle_polls_ = 0;
    WaitUntil(pc, NextTickNs(epoch_ns_, MonotonicNowNs()), /*until_key=*/false);
    Present(pc);
  }

  void Delay(VirtualPc& pc, uint32_t microseconds) override {
    idle_polls_ = 0;
    Present(pc);
    WaitUntil(pc, MonotonicNowNs() + uint64_t{microseconds} * kNsPerUs, /*until_key=*/false);
  }

  void ReleaseTimeSlice(VirtualPc& pc) override {
    idle_polls_ = 0;
    Present(pc);
    WaitUntil(pc, MonotonicNowNs() + kFrameNs, /*until_key=*/true);
  }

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
    if (signals_->TakeResize()) {
      // The terminal may have reflowed or dropped what it showed.
      TakeWindowSize(/*clear=*/true);
    }
    last_cursor_column_ = pc.CursorColumn();
    last_cursor_row_ = pc.CursorRow();
    std::string out;
    if (too_small_) {
      if (notice_shown_) return;
      out = SizeNoticeFrame(window_.columns, window_.rows);
      if (caps_.synchronized_output) {
        out.insert(0, kBeginSynchronized);
        out += kEndSynchronized;
      }
      shown_.cursor_visible = false;
      notice_shown_ = true;
    } else {
      if (presented_.Matches(pc)) return;
      out = RenderFrame(pc, caps_, shown_);
      presented_.Take(pc);
    }
    Send(out);
  }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    Present(pc);
    if (!too_small_ && caps_.colour_mode == ColourMode::kTerminalPalette) {
      // The terminal's own palette comes back at the end: the last picture
      // is drawn once more in direct colours so that it keeps them.
      TerminalCapabilities direct = caps_;
      direct.colour_mode = caps_.direct_colour_mode;
      direct.palette = PaletteControl::kNone;
      Send(RenderFrame(pc, direct, shown_));
    }
    GiveBack(pc.CursorColumn(), pc.CursorRow());
  }

 private:
  void Send(const std::string& out) {
    if (out.empty()) return;
    idle_polls_ = 0;
    if (!terminal_->Write(out)) hung_up_ = true;
  }

  void TakeWindowSize(bool clear) {
    const auto size = terminal_->WindowSize();
    // A terminal that does not tell its size is taken as large enough.
    too_small_ = size && !FitsPcScreen(size->columns, size->rows);
    if (size) window_ = *size;
    notice_shown_ = false;
    if (clear) ClearShownScreen(shown_);
    shown_.terminal_columns = size ? size->columns : 0;
    presented_.Invalidate();
  }

  void GiveBack(int column, int row) {
    finished_ = true;
    if (too_small_) {
      // The notice is on the screen, not the picture: the prompt goes to the
      // start of the window's last row, below the notice.
      column = 1;
      row = window_.rows;
    }
    signals_->DisarmEmergencyRestore();
    terminal_->GiveBack(GiveBackSequence(column, row, caps_));
  }

  // An ending signal is reported once; a terminal that has gone away ends
  // every wait, since no key can come from it any more.
  void ThrowIfEnded() {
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

  // Keys typed while the start-up queries were answered.
  void DeliverTyped(VirtualPc& pc) {
    if (typed_.bytes.empty() && !typed_.ctrl_break) return;
    Deliver(pc, typed_);
    typed_ = DecodedKeys{};
  }

  // Late answers to the start-up queries are decoded too, and dropped.
  void ReadKeys(VirtualPc& pc) {
    DeliverTyped(pc);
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
    DeliverTyped(pc);
    for (;;) {
      ThrowIfEnded();
      const uint64_t now_ns = MonotonicNowNs();
      ExpireKeys(pc, now_ns);
      if (until_key && KeyReady(pc)) return;
      if (deadline_ns && now_ns >= *deadline_ns) return;
      std::optional<uint64_t> wake_ns = deadline_ns;
      if (const auto esc_us = decoder_.DeadlineUs()) {
        const uint64_t esc_ns = *esc_us * kNsPerUs + kNsPerUs;
        if (!wake_ns || esc_ns < *wake_ns) wake_ns = esc_ns;
      }
      std::array<pollfd, 2> fds = {pollfd{terminal_->in_fd(), POLLIN, 0},
                                   pollfd{signals_->wake_fd(), POLLIN, 0}};
      timespec timeout{};
      if (wake_ns) timeout = ToTimespec(*wake_ns > now_ns ? *wake_ns - now_ns : 0);
      const int ready = ppoll(fds.data(), fds.size(), wake_ns ? &timeout : nullptr, nullptr);
      if (ready <= 0) continue;  // timed out, or interrupted by a signal
      if (fds[1].revents != 0) {
        signals_->Drain();
        Present(pc);  // a resize redraws at once
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
      if ((fds[0].revents & POLLIN) != 0) ReadKeys(pc);
    }
  }

  std::unique_ptr<SignalWatch> signals_;
  std::unique_ptr<Terminal> terminal_;
  TerminalCapabilities caps_;
  KeyDecoder decoder_;
  DecodedKeys typed_;
  uint64_t epoch_ns_;
  ShownScreen shown_;
  PresentedState presented_;
  Terminal::Size window_;
  bool too_small_ = false;
  bool notice_shown_ = false;
  int idle_polls_ = 0;
  bool finished_ = false;
  bool hung_up_ = false;
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
};

}  // namespace

std::unique_ptr<TerminalFrontend> OpenTerminalFrontend(const TerminalOptions& options,
                                                       std::string* error) {
  Opened opened;
  // Handlers first, so that a signal during the set-up is not lost.
  opened.signals = SignalWatch::Install(error);
  if (!opened.signals) return nullptr;
  opened.terminal = Terminal::Open(options.in_fd, options.out_fd, error);
  if (!opened.terminal) return nullptr;
  const termios& original = opened.terminal->original_mode();
  opened.signals->ArmEmergencyRestore(options.in_fd, original,
                                      EmergencySequence(TerminalCapabilities{}));
  if (options.capabilities) {
    opened.caps = *options.capabilities;
  } else {
    ProbeOutcome outcome =
        ExchangeProbe(*opened.terminal, *opened.signals, ProbeQueries(options.environment),
                      opened.decoder, options.probe_timeout_ns);
    opened.caps = DecideCapabilities(options.environment, outcome.answers);
    opened.typed = std::move(outcome.keys);
    opened.hung_up = outcome.hung_up;
  }
  opened.signals->ArmEmergencyRestore(options.in_fd, original, EmergencySequence(opened.caps));
  if (!opened.terminal->Write(TakeOverSequence(opened.caps))) {
    *error = "cannot write to the terminal";
    return nullptr;
  }
  return std::make_unique<Frontend>(std::move(opened));
}

}  // namespace terminal

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(std::string* error) {
  terminal::TerminalOptions options;
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  options.environment.term = term != nullptr ? term : "";
  if (colorterm != nullptr) options.environment.colorterm = colorterm;
  return terminal::OpenTerminalFrontend(options, error);
}

}  // namespace cellshow
