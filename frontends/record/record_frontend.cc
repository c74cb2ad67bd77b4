#include "frontends/record/record_frontend.h"

#include <algorithm>
#include <utility>

#include "pixels/blink.h"
#include "pixels/look_change.h"
#include "pixels/screen_picture.h"
#include "platform/program_exit.h"
#include "platform/virtual_pc.h"

namespace cellshow::record {
namespace {

// A key test that finds nothing waits as long as in a terminal.
constexpr WaitPolicy kRecordPolicy{1'000'000, 0};

}  // namespace

RecordPort::RecordPort(std::vector<KeyStep> script, const RecordSettings& settings,
                       PictureSink& sink)
    : script_(std::move(script)), settings_(settings), sink_(sink) {}

void RecordPort::Offer(uint64_t frame) {
  if (pc_ == nullptr || told_end_) return;
  const PcState& state = pc_->State();
  const uint64_t look_frame = settings_.blink ? frame : 0;
  const bool cursor = pixels::CursorInFrame(state, static_cast<uint32_t>(look_frame)).has_value();
  const bool characters = pixels::BlinkingCharactersShownInFrame(static_cast<uint32_t>(look_frame));
  const bool blinking = pixels::AnyBlinkingCharacter(state);
  if (offered_state_ && *offered_state_ == state && offered_cursor_ == cursor &&
      (!blinking || offered_characters_ == characters)) {
    return;
  }
  offered_state_ = state;
  offered_cursor_ = cursor;
  offered_characters_ = characters;
  sink_.Picture(*pc_, now_ns_, look_frame);
}

void RecordPort::Show(const VirtualPc& pc, uint64_t frame) {
  pc_ = &pc;
  Offer(frame);
}

void RecordPort::RunClockTo(uint64_t end_ns) {
  if (end_ns <= now_ns_) return;
  if (settings_.blink && pc_ != nullptr) {
    uint64_t frame = clock_.FrameAt(now_ns_);
    const bool blinking = pixels::AnyBlinkingCharacter(pc_->State());
    while (const std::optional<uint64_t> next =
               pixels::NextLookChange(pc_->State(), blinking, frame)) {
      const uint64_t at_ns = clock_.StartOf(*next);
      if (at_ns > end_ns) break;
      now_ns_ = at_ns;
      Offer(*next);
      frame = *next;
    }
  }
  now_ns_ = end_ns;
}

void RecordPort::AdvanceTo(uint64_t time_ns) {
  RunClockTo(std::min(time_ns, settings_.max_time_ns));
  if (time_ns > settings_.max_time_ns) Stop(RecordEnd::kMaxTime);
}

void RecordPort::Stop(RecordEnd why) {
  ended_ = why;
  End();
  // The run is over for the player too: it unwinds as after any end.
  throw ProgramExit{0, {}, {}};
}

void RecordPort::End() {
  if (told_end_) return;
  if (!ended_) ended_ = RecordEnd::kPresentation;
  if (*ended_ != RecordEnd::kMaxTime) {
    // A pause the script had still to make holds the picture too.
    const uint64_t from_ns = std::max(now_ns_, script_ns_);
    RunClockTo(std::min(from_ns + settings_.hold_ns, settings_.max_time_ns));
  }
  told_end_ = true;
  sink_.End(now_ns_);
}

void RecordPort::SettleScript(bool player_idle) {
  while (next_step_ < script_.size()) {
    const KeyStep& step = script_[next_step_];
    if (step.kind == KeyStep::Kind::kWait) {
      script_ns_ += step.wait_ns;
    } else if (step.kind == KeyStep::Kind::kIdle && player_idle) {
      script_ns_ = std::max(script_ns_, now_ns_);
    } else {
      return;
    }
    ++next_step_;
  }
}

InputWake RecordPort::AwaitInput(std::optional<uint64_t> deadline_ns, bool /*for_key*/,
                                 ArrivedKeys& arrived) {
  // Only a player with nothing to do but wait for a key waits with no
  // deadline (this port has no idle deadline of its own).
  const bool player_idle = !deadline_ns.has_value();
  SettleScript(player_idle);
  if (next_step_ < script_.size() && script_[next_step_].kind == KeyStep::Kind::kKey) {
    const uint64_t due_ns = std::max(script_ns_, now_ns_);
    if (!deadline_ns || due_ns <= *deadline_ns) {
      AdvanceTo(due_ns);
      script_ns_ = due_ns;
      arrived.Add(script_[next_step_].key);
      ++next_step_;
      ++keys_typed_;
      return InputWake::kInput;
    }
  }
  if (deadline_ns) {
    AdvanceTo(*deadline_ns);
    return InputWake::kDeadline;
  }
  // The script has run out (an idle step is met here) and the player
  // waits for a key that will never come.
  Stop(RecordEnd::kKeysDone);
}

RecordFrontend::RecordFrontend(std::vector<KeyStep> script, const RecordSettings& settings,
                               PictureSink& sink)
    : port_(std::move(script), settings, sink), core_(port_, kRecordPolicy) {}

void RecordFrontend::Finish(const VirtualPc& pc) {
  core_.Present(pc);
  port_.End();
}

}  // namespace cellshow::record
