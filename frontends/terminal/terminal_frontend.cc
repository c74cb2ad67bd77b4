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
#include "frontends/terminal/band_pacing.h"
#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/graphics_choice.h"
#include "frontends/terminal/graphics_screen.h"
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
#include "pixels/blink.h"
#include "pixels/look_change.h"
#include "pixels/screen_picture.h"

namespace cellshow {
namespace terminal {
namespace {

constexpr uint64_t kNsPerUs = 1000;
// How far the player's clock may trail the host's while pictures go out:
// the time a slow terminal took to take one is made up by the frames after
// it (band_pacing.h), up to this much.
constexpr uint64_t kGraphicsMaxLagNs = 500'000'000;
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
  std::optional<GraphicsLayout> graphics;
  bool graphics_refused = false;  // asked for, and not to be had
};

WaitPolicy PolicyFor(const std::optional<GraphicsLayout>& graphics) {
  WaitPolicy policy;
  if (graphics) policy.max_lag_ns = kGraphicsMaxLagNs;
  return policy;
}

// The phases of the cursor's and the characters' blinking in a frame: the
// picture of one state differs only between frames of different phases.
int BlinkPhase(uint64_t frame) {
  const auto f = static_cast<uint32_t>(frame);
  return (pixels::CursorShownInFrame(f) ? 1 : 0) + (pixels::BlinkingCharactersShownInFrame(f) ? 2 : 0);
}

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
        core_(*this, PolicyFor(opened.graphics)),
        size_request_(opened.size_request),
        shown_on_(DeviceOf(terminal_->write_fd())),
        hung_up_(opened.hung_up),
        graphics_refused_(opened.graphics_refused) {
    decoder_.ExpectMouseReports(caps_.mouse);
    if (opened.graphics) graphics_.emplace(*opened.graphics, caps_.default_background);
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

  // In text cells the terminal blinks characters by itself; the frame sets
  // the phase of a cursor the player draws. The picture is the PC's in
  // that frame.
  void Show(const VirtualPc& pc, uint64_t frame) override { ShowInFrame(pc, frame); }

  void Finish(const VirtualPc& pc) override {
    if (finished_) return;
    if (graphics_ && !too_small_) {
      // The scroll-back keeps text, not a picture: the last screen is left
      // as the text mode leaves it.
      TakeJobControl(pc);
      last_pc_ = &pc;
      picture_as_text_ = PictureAsText(pc);
      lowest_shown_row_ = LowestShownRow(pc.State());
      GiveBack();
      return;
    }
    // The picture that stays shows no cursor of the player's.
    ShowInFrame(pc, std::nullopt);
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

  // The picture's next change by itself (a blink), and a picture held back
  // for a slow terminal; in text cells, which blink by themselves, the next
  // turn of a cursor the player draws.
  std::optional<uint64_t> IdleDeadlineNs(const PcState& state, const RetraceClock& clock) override {
    if (!graphics_) return DrawnCursorTurnNs(state, clock);
    std::optional<uint64_t> deadline = pacing_.HeldUntilNs();
    if (const auto frame = pixels::NextLookChange(state, clock.FrameAt(NowNs()))) {
      const uint64_t change_ns = clock.StartOf(*frame);
      if (!deadline || change_ns < *deadline) deadline = change_ns;
    }
    return deadline;
  }

 private:
  std::optional<uint64_t> DrawnCursorTurnNs(const PcState& state, const RetraceClock& clock) {
    if (!caps_.drawn_cursor || !pixels::CursorInFrame(state, 0)) return std::nullopt;
    const auto change =
        pixels::NextLookChange(state, /*blinking_characters=*/false, clock.FrameAt(NowNs()));
    if (!change) return std::nullopt;
    return clock.StartOf(*change);
  }

  // A walk to a clicked label goes on with each picture it brings.
  void SeeForPointer(const VirtualPc& pc) {
    if (!caps_.mouse) return;
    if (const auto key = pointer_.Seen(pc.State().text)) AddKey(typed_, *key);
  }

  void ShowInFrame(const VirtualPc& pc, std::optional<uint64_t> frame) {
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
    } else if (graphics_) {
      SeeForPointer(pc);
      // (A picture that stays, which has no frame, is never drawn here.)
      ShowPicture(pc, frame.value_or(0));
      return;
    } else {
      const std::optional<CursorPlace> cursor = DrawnCursorPlace(pc, caps_, frame);
      if (presented_.Matches(pc) && cursor == presented_cursor_) return;
      out = RenderFrame(pc, caps_, shown_, frame);
      presented_.Take(pc);
      presented_cursor_ = cursor;
      SeeForPointer(pc);
      // The prompt goes below the lowest row that shows anything, on every
      // way out: the handler's bytes follow the picture too, and take away
      // the underline of a drawn cursor. They are made ready before an
      // underline is sent, and after one is taken away.
      const int lowest = LowestShownRow(pc.State());
      const bool rearm = lowest != lowest_shown_row_ || cursor != armed_cursor_;
      lowest_shown_row_ = lowest;
      if (rearm && cursor) ArmEmergency();
      Send(out);
      if (rearm && !cursor) ArmEmergency();
      return;
    }
    Send(out);
  }

  // A picture that differs from the one sent goes out, unless the terminal
  // is still taking the last (band_pacing.h); then it is held back, and the
  // newest one goes out when the terminal is free.
  void ShowPicture(const VirtualPc& pc, uint64_t frame) {
    last_pc_ = &pc;
    if (picture_valid_ && pc.State() == picture_state_ && BlinkPhase(frame) == picture_phase_) {
      return;
    }
    if (!pacing_.Offer(NowNs())) return;
    DrawPicture(pc, frame);
  }

  void DrawPicture(const VirtualPc& pc, uint64_t frame) {
    std::string out;
    if (!picture_valid_) {
      // The terminal lost what it showed, or shows the notice: all anew.
      out += GraphicsGiveBack(graphics_->layout());
      out += GraphicsTakeOver(graphics_->layout());
      graphics_->Invalidate();
    }
    out += graphics_->Frame(pc.State(), static_cast<uint32_t>(frame), caps_.utf8);
    picture_state_ = pc.State();
    picture_phase_ = BlinkPhase(frame);
    picture_valid_ = true;
    if (caps_.synchronized_output && !out.empty()) {
      out.insert(0, kBeginSynchronized);
      out += kEndSynchronized;
    }
    const uint64_t start_ns = NowNs();
    Send(out);
    pacing_.Written(start_ns, NowNs());
    // Every way out replaces the picture by the text of what it shows.
    picture_as_text_ = PictureAsText(pc);
    lowest_shown_row_ = LowestShownRow(pc.State());
    ArmEmergency();
  }

  // The picture taken down and the screen's text drawn in its place.
  std::string PictureAsText(const VirtualPc& pc) {
    ShownScreen text;
    text.terminal_columns = shown_.terminal_columns;
    ClearShownScreen(text);
    return GraphicsGiveBack(graphics_->layout()) + RenderFrame(pc, caps_, text);
  }

  // A picture held back goes out once the terminal is free.
  void SendHeldPicture() {
    const auto until = pacing_.HeldUntilNs();
    if (!until || last_pc_ == nullptr || finished_ || too_small_ || NowNs() < *until) return;
    if (!pacing_.TakeHeld(NowNs())) return;
    DrawPicture(*last_pc_, core_.clock().FrameAt(NowNs()));
  }

  void Send(const std::string& out) {
    if (out.empty()) return;
    // A write that gave way leaves the end it gave way to for the next call.
    if (terminal_->Send(out) == Terminal::WriteResult::kGone) hung_up_ = true;
  }

  // The terminal's own palette comes back when it is given back: the last
  // picture is drawn once more in direct colours so that it keeps them.
  // The palette is set back first: a terminal may take a 24-bit colour that
  // one of its entries has at that moment as that entry (mlterm does), and
  // then show the entry's own colour once it is set back.
  void KeepColoursOfLastPicture(const VirtualPc& pc) {
    if (too_small_ || lowest_shown_row_ == 0 || caps_.palette == PaletteControl::kNone) {
      return;
    }
    TerminalCapabilities direct = caps_;
    direct.colour_mode = caps_.direct_colour_mode;
    direct.palette = PaletteControl::kNone;
    std::string out = PaletteRestoreSequence(caps_.palette, caps_.reported_palette);
    out += RenderFrame(pc, direct, shown_);
    Send(out);
  }

  // The handler's way out, when it must take it, is the ordinary one. Kept
  // for Abandon too, which must not make it when memory has run out.
  void ArmEmergency() {
    armed_cursor_ = presented_cursor_;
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
    std::string bytes;
    if (graphics_ && !too_small_) {
      bytes = picture_as_text_;
    } else if (!too_small_ && presented_cursor_) {
      ShownScreen shown = shown_;
      bytes = RemoveDrawnCursor(caps_, shown);
    }
    return bytes + GiveBackSequence(last_row, caps_) + SizeBack(size_request_, window_size_, last_row);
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
    picture_valid_ = false;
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
    if (clear) {
      ClearShownScreen(shown_);
      picture_valid_ = false;
    }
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
    if (graphics_refused_) std::fputs(kNoGraphicsNote, stderr);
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
    SendHeldPicture();
    if (const auto held_ns = pacing_.HeldUntilNs(); held_ns && (!deadline_ns || *held_ns < *deadline_ns)) {
      deadline_ns = *held_ns;
    }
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
  // The cell a drawn cursor underlines as last drawn, and as the way out
  // armed for the signal handler takes it away.
  std::optional<CursorPlace> presented_cursor_;
  std::optional<CursorPlace> armed_cursor_;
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
  // The graphics mode's picture, when it is drawn.
  std::optional<GraphicsScreen> graphics_;
  bool graphics_refused_ = false;
  BandPacing pacing_;
  const VirtualPc* last_pc_ = nullptr;  // the machine shown, for a held picture
  PcState picture_state_;
  int picture_phase_ = 0;
  bool picture_valid_ = false;
  // The way out's text in place of the picture.
  std::string picture_as_text_;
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
  const auto size = opened.terminal->WindowSize();
  // A terminal that does not answer the pixel queries may have told the
  // kernel.
  if (const auto pixels = opened.terminal->WindowPixels();
      pixels && opened.caps.text_area_width_px == 0) {
    opened.caps.text_area_width_px = pixels->columns;
    opened.caps.text_area_height_px = pixels->rows;
  }
  opened.graphics = ChooseGraphics(options.mode, opened.caps, size ? size->columns : 0,
                                   size ? size->rows : 0);
  opened.graphics_refused = options.mode == TerminalMode::kGraphics && !opened.graphics;
  if (opened.graphics) {
    // The picture carries the colours: the terminal's palette is left as
    // it is, and the text at the end is drawn in direct colours.
    opened.caps.colour_mode = opened.caps.direct_colour_mode;
    opened.caps.palette = PaletteControl::kNone;
  }

  // The modes about to be switched on are switched off on every way out.
  ArmEmergency(*opened.signals, *opened.terminal, EmergencySequence(opened.caps));
  if (!opened.terminal->Write(TakeOverSequence(opened.caps))) {
    *error = "cannot write to the terminal";
    return nullptr;
  }
  return std::make_unique<Frontend>(std::move(opened));
}

}  // namespace terminal

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(std::string* error, bool graphics_asked) {
  terminal::TerminalOptions options;
  const auto mode = terminal::TerminalModeFrom(std::getenv("CELLSHOW_TERMINAL"), error);
  if (!mode) return nullptr;
  options.mode = graphics_asked ? terminal::TerminalMode::kGraphics : *mode;
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  options.environment.term = term != nullptr ? term : "";
  if (colorterm != nullptr) options.environment.colorterm = colorterm;
  options.environment.utf8_locale = terminal::LocaleIsUtf8();
  if (const char* cursor = std::getenv("CELLSHOW_CURSOR"); cursor != nullptr && *cursor != '\0') {
    const auto choice = terminal::CursorChoiceNamed(cursor);
    if (!choice) {
      *error = std::string("CELLSHOW_CURSOR is '") + cursor + "'; it may be 'terminal' or 'drawn'";
      return nullptr;
    }
    options.environment.cursor = *choice;
  }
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
