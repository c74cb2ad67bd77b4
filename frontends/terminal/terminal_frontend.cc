#include "frontends/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "platform/program_exit.h"
#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/locale_charset.h"
#include "frontends/terminal/narrow_glyphs.h"
#include "frontends/terminal/open_terminal.h"
#include "frontends/terminal/probe_exchange.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/size_notice.h"
#include "frontends/terminal/terminal.h"
#include "platform/frontend_core.h"
#include "frontends/terminal/terminfo_colours.h"
#include "platform/host_time.h"
#include "platform/os_wait.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace terminal {
namespace {

constexpr uint64_t kNsPerUs = 1000;
// Said once the terminal is given back, where it did not show UTF-8 and
// a character was drawn otherwise. One line, shorter than the picture is
// wide.
constexpr const char* kNarrowGlyphsNote =
    "No UTF-8 in this terminal: boxes drawn with its line set, the rest as ASCII.\n";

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

// A window that was asked to grow to hold the PC screen.
struct SizeRequest {
  bool asked = false;
  Terminal::Size before;
  Terminal::Size wanted;
  // What it grew to, when it did: within the wait, or later (a slow link)
  // to just the size asked for; none otherwise.
  std::optional<Terminal::Size> granted;
};

// Asks a window too small for the PC screen to grow, and waits up to
// `wait_ns` for it to have. Keys typed meanwhile stay unread for the player.
SizeRequest AskForRoom(Terminal& terminal, SignalWatch& signals, uint64_t wait_ns) {
  SizeRequest request;
  const auto size = terminal.WindowSize();
  if (!size || FitsPcScreen(size->columns, size->rows)) return request;
  request.asked = true;
  request.before = *size;
  request.wanted = {std::max(size->columns, kScreenColumns), std::max(size->rows, kScreenRows)};
  if (!terminal.Write(WindowSizeRequest(request.wanted.columns, request.wanted.rows))) {
    return request;
  }
  const uint64_t deadline_ns = MonotonicNowNs() + wait_ns;
  while (!signals.EndSignalPending()) {
    const uint64_t now_ns = MonotonicNowNs();
    if (now_ns >= deadline_ns) break;
    pollfd wake{signals.wake_fd(), POLLIN, 0};
    if (WaitForDescriptors({&wake, 1}, deadline_ns - now_ns) <= 0) continue;
    signals.Drain();
    if (!signals.TakeResize()) continue;
    const auto now_size = terminal.WindowSize();
    if (now_size && FitsPcScreen(now_size->columns, now_size->rows)) {
      request.granted = *now_size;
      break;
    }
  }
  return request;
}

// The bytes that ask a window that grew for the player for its own size
// again, when it is still the size it grew to. A window narrower than the
// picture is left as it is while the picture (down to `last_row`) stays on
// the screen: terminals that re-wrap lines on a resize would break each of
// its rows in two, where the larger window keeps it readable. A cleared
// screen loses nothing by shrinking.
std::string SizeBack(const SizeRequest& request, std::optional<Terminal::Size> now,
                     int last_row) {
  if (!request.granted || now != request.granted) return {};
  if (last_row > 0 && request.before.columns < kScreenColumns) return {};
  return WindowSizeRequest(request.before.columns, request.before.rows);
}

struct Opened {
  std::unique_ptr<SignalWatch> signals;
  std::unique_ptr<Terminal> terminal;
  TerminalCapabilities caps;
  KeyDecoder decoder;
  DecodedKeys typed;  // keys that came with the probe's answers
  bool hung_up = false;
  SizeRequest size_request;
};

void ArmEmergency(SignalWatch& signals, const Terminal& terminal, const std::string& bytes) {
  SignalWatch::Emergency emergency;
  emergency.mode_fd = terminal.in_fd();
  emergency.mode = terminal.original_mode();
  emergency.write_fd = terminal.write_fd();
  emergency.write_flags = terminal.shared_flags();
  signals.ArmEmergencyRestore(emergency, bytes);
}

// The terminal as a port of the front-end core: shown by drawing what
// changed, waited on by polling the terminal and the signals' descriptor.
class Frontend final : public TerminalFrontend, private FrontendPort {
 public:
  explicit Frontend(Opened opened)
      : signals_(std::move(opened.signals)),
        terminal_(std::move(opened.terminal)),
        caps_(opened.caps),
        decoder_(opened.decoder),
        typed_(std::move(opened.typed)),
        core_(*this, WaitPolicy{}),
        size_request_(opened.size_request),
        shown_on_(DeviceOf(terminal_->write_fd())),
        hung_up_(opened.hung_up) {
    decoder_.ExpectMouseReports(caps_.mouse);
    // The take-over has just cleared the screen.
    TakeWindowSize(/*clear=*/false);
    terminal_->WatchKeysWhileWaiting(
        [this](std::span<const uint8_t> bytes) { return TakeKeysWhileStalled(bytes); });
  }

  ~Frontend() override {
    if (!finished_) GiveBack();
    terminal_->WatchKeysWhileWaiting(nullptr);
  }

  void PollKeys(VirtualPc& pc) override {
    ThrowIfEnded();
    core_.PollKeys(pc);
  }
  void WaitForKey(VirtualPc& pc) override { core_.WaitForKey(pc); }
  void WaitRetrace(VirtualPc& pc) override { core_.WaitRetrace(pc); }
  void Delay(VirtualPc& pc, uint32_t microseconds) override { core_.Delay(pc, microseconds); }
  void ReleaseTimeSlice(VirtualPc& pc) override { core_.ReleaseTimeSlice(pc); }
  uint64_t TimeOfDayMicroseconds() override { return core_.TimeOfDayMicroseconds(); }
  void Present(const VirtualPc& pc) override { core_.Present(pc); }

  uint64_t NowNs() override { return MonotonicNowNs(); }

  // The frame does not matter: the terminal blinks by itself.
  void Show(const VirtualPc& pc, uint64_t /*frame*/) override {
    if (finished_) return;
    TakeJobControl(pc);
    if (signals_->TakeResize()) {
      // The terminal may have reflowed or dropped what it showed.
      TakeWindowSize(/*clear=*/true);
    }
    std::string out;
    if (too_small_) {
      if (notice_shown_) return;
      out = SizeNoticeFrame(window_.columns, window_.rows);
      // The notice is ASCII: in the line-drawing set its small letters
      // would be lines.
      if (shown_.line_drawing_set) {
        out.insert(0, kAsciiSet);
        shown_.line_drawing_set = false;
      }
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
      // A walk to a clicked label goes on with each picture it brings.
      if (caps_.mouse) {
        if (const auto key = pointer_.Seen(pc.State().text)) AddKey(typed_, *key);
      }
      // The prompt goes below the lowest row that shows anything, on every
      // way out: the handler's bytes follow the picture too.
      const int lowest = LowestShownRow(pc.State());
      if (lowest != lowest_shown_row_) {
        lowest_shown_row_ = lowest;
        ArmEmergency();
      }
    }
    Send(out);
  }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    Show(pc, 0);
    KeepColoursOfLastPicture(pc);
    GiveBack();
  }

  void Abandon() override {
    if (finished_) return;
    finished_ = true;
    signals_->DisarmEmergencyRestore();
    terminal_->GiveBack(emergency_);
  }

  bool PictureShown() const override { return !too_small_; }

  // The line feed below the last row that shows anything scrolls the top
  // row away when that row is the window's last (a window that does not
  // tell its height is taken to be just large enough); a picture the player
  // cleared is not kept at all.
  bool RowKept(int row) const override {
    if (too_small_ || lowest_shown_row_ == 0) return false;
    const int window_rows = window_size_ ? window_size_->rows : kScreenRows;
    return row > (lowest_shown_row_ >= window_rows ? 1 : 0);
  }

  std::optional<ScreenDevice> ShownOn() const override { return shown_on_; }

 private:
  void Send(const std::string& out) {
    if (out.empty()) return;
    // A write that gave way leaves the end it gave way to for the next call.
    if (terminal_->Send(out) == Terminal::WriteResult::kGone) hung_up_ = true;
  }

  // The terminal's own palette comes back when it is given back: the last
  // picture is drawn once more in direct colours so that it keeps them.
  void KeepColoursOfLastPicture(const VirtualPc& pc) {
    if (too_small_ || lowest_shown_row_ == 0 || caps_.palette == PaletteControl::kNone) {
      return;
    }
    TerminalCapabilities direct = caps_;
    direct.colour_mode = caps_.direct_colour_mode;
    direct.palette = PaletteControl::kNone;
    Send(RenderFrame(pc, direct, shown_));
  }

  // The handler's way out, when it must take it, is the ordinary one. Kept
  // for Abandon too, which must not make it when memory has run out.
  void ArmEmergency() {
    emergency_ = GiveBackBytes();
    cellshow::terminal::ArmEmergency(*signals_, *terminal_, emergency_);
  }

  // The terminal's own modes, and the prompt below the last picture.
  std::string GiveBackBytes() const {
    // While the notice is on the screen, not the picture, the prompt goes
    // to the start of the window's last row, below the notice. Otherwise it
    // goes below the picture's lowest row that shows anything, so that a
    // report on an otherwise cleared screen stays where it is, under the
    // prompt's eyes, instead of scrolling off the top below 24 empty rows.
    // A picture the player cleared on its way out is nothing to keep: the
    // terminal is cleared in its own colours, as a shell's clear would leave
    // it, with the prompt at the top.
    const int last_row = too_small_ ? window_.rows - 1 : lowest_shown_row_;
    return GiveBackSequence(last_row, caps_) + SizeBack(size_request_, window_size_, last_row);
  }

  // A stop asked from outside: the shell gets the terminal while the player
  // is stopped; on its return the player takes it again and draws it whole.
  // A continue after a stop that did not come this way does the second half.
  void TakeJobControl(const VirtualPc& pc) {
    if (signals_->TakeStopRequest()) {
      KeepColoursOfLastPicture(pc);
      Send(GiveBackBytes());
      signals_->DisarmEmergencyRestore();
      terminal_->LeaveRawMode();
      signals_->StopNow();
      TakeBack();
    } else if (signals_->TakeContinued()) {
      TakeBack();
    }
  }

  void TakeBack() {
    signals_->TakeContinued();
    terminal_->EnterRawMode();
    Send(TakeOverSequence(caps_));
    TakeWindowSize(/*clear=*/true);
    // The give-back set the terminal's own palette back: every entry is
    // sent again with the next frame.
    shown_.palette = TerminalPaletteState{};
    shown_.cursor_colour.reset();
    shown_.line_drawing_set = false;
  }

  void TakeWindowSize(bool clear) {
    const auto size = terminal_->WindowSize();
    window_size_ = size;
    if (size_request_.asked && !size_request_.granted && size == size_request_.wanted) {
      size_request_.granted = size;
    }
    // A terminal that does not tell its size is taken as large enough.
    too_small_ = size && !FitsPcScreen(size->columns, size->rows);
    if (size) window_ = *size;
    notice_shown_ = false;
    if (clear) ClearShownScreen(shown_);
    shown_.terminal_columns = size ? size->columns : 0;
    presented_.Invalidate();
    // Whether the way out asks for the window's own size back depends on
    // the size it has now.
    ArmEmergency();
  }

  void GiveBack() {
    finished_ = true;
    const std::string bytes = GiveBackBytes();
    signals_->DisarmEmergencyRestore();
    terminal_->GiveBack(bytes);
    if (shown_.narrow_glyph_drawn) std::fputs(kNarrowGlyphsNote, stderr);
  }

  // An ending signal is reported once; a terminal that has gone away ends
  // every wait, since no key can come from it any more.
  void ThrowIfEnded() {
    if (const int signo = signals_->TakeEndSignal(); signo != 0) {
      throw ProgramExit{128 + signo, {}};
    }
    // Ctrl-C while the terminal took no output: the player cannot write
    // its ^C to a terminal that is not reading, and must not wait for it.
    // What it has not taken is dropped on the way out.
    if (ctrl_break_while_stalled_) {
      ctrl_break_while_stalled_ = false;
      throw ProgramExit{kCtrlBreakStatus, {}};
    }
    if (hung_up_) throw ProgramExit{128 + SIGHUP, {}};
  }

  static uint64_t ToUs(uint64_t ns) { return ns / kNsPerUs; }

  static void AddKey(DecodedKeys& keys, PcKey key) {
    const PcKeyBytes bytes = BytesOfKey(key, {});
    keys.bytes.insert(keys.bytes.end(), bytes.bytes.begin(), bytes.bytes.begin() + bytes.count);
  }

  // The picture is at the terminal's top left: its cells are the screen's.
  void Deliver(const DecodedKeys& keys, ArrivedKeys& arrived) {
    arrived.AddBytes(keys.bytes.data(), keys.bytes.size());
    if (keys.ctrl_break) arrived.AddCtrlBreak();
    if (too_small_) return;
    for (const PointerEvent& event : keys.pointer) {
      DecodedKeys mapped;
      for (const PcKey key : pointer_.Keys(event)) AddKey(mapped, key);
      arrived.AddBytes(mapped.bytes.data(), mapped.bytes.size());
    }
  }

  // Keys typed while the start-up queries were answered, or while a write
  // waited for room.
  void DeliverTyped(ArrivedKeys& arrived) {
    if (typed_.bytes.empty() && !typed_.ctrl_break && typed_.pointer.empty()) return;
    Deliver(typed_, arrived);
    typed_ = DecodedKeys{};
  }

  // Late answers to the start-up queries are decoded too, and dropped.
  void ReadKeys(ArrivedKeys& arrived) {
    std::array<uint8_t, 256> buffer{};
    for (;;) {
      size_t count = 0;
      const Terminal::ReadResult result = terminal_->Read(buffer.data(), buffer.size(), &count);
      if (result == Terminal::ReadResult::kHangUp) hung_up_ = true;
      if (result != Terminal::ReadResult::kData) return;
      DecodedKeys keys;
      decoder_.Feed(std::span<const uint8_t>(buffer.data(), count), ToUs(MonotonicNowNs()), keys);
      Deliver(keys, arrived);
    }
  }

  // Keys that came while a write waited for room: decoded now, delivered
  // with the next read of keys; true when Ctrl-Break is among them.
  bool TakeKeysWhileStalled(std::span<const uint8_t> bytes) {
    DecodedKeys keys;
    decoder_.Feed(bytes, ToUs(MonotonicNowNs()), keys);
    typed_.bytes.insert(typed_.bytes.end(), keys.bytes.begin(), keys.bytes.end());
    typed_.pointer.insert(typed_.pointer.end(), keys.pointer.begin(), keys.pointer.end());
    if (!keys.ctrl_break) return false;
    typed_.ctrl_break = true;
    ctrl_break_while_stalled_ = true;
    return true;
  }

  void ExpireKeys(ArrivedKeys& arrived) {
    DecodedKeys keys;
    decoder_.Expire(ToUs(MonotonicNowNs()), keys);
    Deliver(keys, arrived);
  }

  // Everything that has come in, without waiting.
  void TakeInput(ArrivedKeys& arrived) {
    DeliverTyped(arrived);
    ReadKeys(arrived);
    ExpireKeys(arrived);
  }

  // Sleeps until the terminal sends something, a signal comes or the
  // deadline, and sooner when a lone Esc must be told from the start of a
  // sequence; takes what came. Keys end every wait: they are read as they
  // come either way.
  InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool /*for_key*/,
                       ArrivedKeys& arrived) override {
    ThrowIfEnded();
    const uint64_t before = arrived.arrivals();
    TakeInput(arrived);
    if (arrived.arrivals() != before) return InputWake::kInput;
    const uint64_t now_ns = MonotonicNowNs();
    if (deadline_ns && now_ns >= *deadline_ns) return InputWake::kDeadline;
    const std::optional<uint64_t> wake_ns = WakeNs(deadline_ns);
    std::array<pollfd, 2> fds = {pollfd{terminal_->in_fd(), POLLIN, 0},
                                 pollfd{signals_->wake_fd(), POLLIN, 0}};
    std::optional<uint64_t> timeout_ns;
    if (wake_ns) timeout_ns = *wake_ns > now_ns ? *wake_ns - now_ns : 0;
    const int ready = WaitForDescriptors(fds, timeout_ns);
    bool signalled = false;
    if (ready > 0) {
      if (fds[1].revents != 0) {
        signals_->Drain();
        signalled = true;  // a resize, a stop or a continue redraws at once
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
      if ((fds[0].revents & POLLIN) != 0) ReadKeys(arrived);
    }
    ExpireKeys(arrived);
    ThrowIfEnded();
    if (signalled) return InputWake::kSignal;
    return arrived.arrivals() != before ? InputWake::kInput : InputWake::kDeadline;
  }

  // When to look again: the deadline, or sooner when a lone Esc must be
  // told from the start of a sequence; none to wait for input alone.
  std::optional<uint64_t> WakeNs(std::optional<uint64_t> deadline_ns) const {
    std::optional<uint64_t> wake_ns = deadline_ns;
    if (const auto esc_us = decoder_.DeadlineUs()) {
      const uint64_t esc_ns = *esc_us * kNsPerUs + kNsPerUs;
      if (!wake_ns || esc_ns < *wake_ns) wake_ns = esc_ns;
    }
    return wake_ns;
  }

  std::unique_ptr<SignalWatch> signals_;
  std::unique_ptr<Terminal> terminal_;
  TerminalCapabilities caps_;
  KeyDecoder decoder_;
  DecodedKeys typed_;
  PointerKeys pointer_;
  FrontendCore core_;
  ShownScreen shown_;
  PresentedState presented_;
  Terminal::Size window_;
  std::optional<Terminal::Size> window_size_;  // as last read, none if untold
  SizeRequest size_request_;
  // The way out that asks for no memory, made while there was some.
  std::string emergency_;
  bool too_small_ = false;
  // The lowest row of the picture last drawn that shows anything (0: a
  // cleared screen). Before the first frame the whole screen is taken as
  // the picture's.
  int lowest_shown_row_ = kScreenRows;
  std::optional<ScreenDevice> shown_on_;
  bool notice_shown_ = false;
  bool finished_ = false;
  bool hung_up_ = false;
  bool ctrl_break_while_stalled_ = false;
};

}  // namespace

std::unique_ptr<TerminalFrontend> OpenTerminalFrontend(const TerminalOptions& options,
                                                       std::string* error) {
  Opened opened;
  // Handlers first, so that a signal during the set-up is not lost.
  opened.signals = SignalWatch::Install(error);
  if (!opened.signals) return nullptr;
  opened.terminal = Terminal::Open(options.in_fd, options.out_fd, error, opened.signals.get());
  if (!opened.terminal) return nullptr;
  ArmEmergency(*opened.signals, *opened.terminal, EmergencySequence(TerminalCapabilities{}));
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
  opened.size_request = AskForRoom(*opened.terminal, *opened.signals, options.resize_wait_ns);
  // The modes about to be switched on are switched off on every way out.
  ArmEmergency(*opened.signals, *opened.terminal, EmergencySequence(opened.caps));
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
  options.environment.utf8_locale = terminal::LocaleIsUtf8();
  const char* mouse = std::getenv("CELLSHOW_MOUSE");
  options.environment.mouse = mouse != nullptr && std::string_view(mouse) == "on";
  terminal::TerminfoPlaces places;
  for (auto [name, place] : {std::pair{"TERMINFO", &places.terminfo},
                             std::pair{"HOME", &places.home},
                             std::pair{"TERMINFO_DIRS", &places.terminfo_dirs}}) {
    if (const char* value = std::getenv(name)) *place = value;
  }
  options.environment.terminfo_colours =
      terminal::TerminfoColours(options.environment.term, terminal::TerminfoFolders(places));
  return terminal::OpenTerminalFrontend(options, error);
}

}  // namespace cellshow
