/*
 * Draws changed cells on the page and gathers the page's input for the player. Show passes each
 * state to the renderer, the text watch and the pointer tracker, and the tracker may answer with a
 * key. That key waits in `pointer_keys_` until AwaitInput next runs TakeKeys, which puts it ahead
 * of whatever the host has queued.
 */
#include "frontends/web/page_port.h"

#include "frontends/web/browser_keys.h"
#include "pixels/look_change.h"
#include "platform/virtual_pc.h"

namespace cellshow::web {
namespace {

constexpr uint64_t kMaxLagFrames = 4;

}  // namespace

WaitPolicy PageWaitPolicy() {
  WaitPolicy policy;
  policy.key_test_wait_ns = 0;
  // Four frames at 70 a second: a lag of about 57 ms.
  policy.max_lag_ns = FrameStartNs(kMaxLagFrames);
  return policy;
}

PagePort::PagePort(PageHost& host)
    : host_(host),
      renderer_(pixels::ScreenOptions{pixels::FontWidth::kNine, pixels::PixelFormat::kRgba32}) {}

void PagePort::Show(const VirtualPc& pc, uint64_t frame) {
  // The blink phases repeat every 32 frames, so the frame number may wrap.
  const auto wrapped = static_cast<uint32_t>(frame);
  renderer_.Update(pc.State(), wrapped);
  const std::vector<pixels::CellBlock>& blocks = renderer_.changed_blocks();
  if (!blocks.empty()) host_.Draw(renderer_.picture(), blocks, wrapped);
  // The text after the picture: the page's copy of it is no reason for the
  // picture to wait.
  if (const auto text = text_watch_.Update(pc.State().text)) host_.Text(*text);
  if (const auto key = pointer_.Seen(pc.State().text)) pointer_keys_.push_back(*key);
}

void PagePort::TakeKeys(ArrivedKeys& arrived) {
  for (const PcKey key : pointer_keys_) arrived.Add(BytesOfKey(key, {}));
  pointer_keys_.clear();
  for (uint32_t packed = host_.TakeKey(); packed != 0; packed = host_.TakeKey()) {
    if (const auto event = UnpackPointerEvent(packed)) {
      for (const PcKey key : pointer_.Keys(*event)) arrived.Add(BytesOfKey(key, {}));
      continue;
    }
    arrived.Add(UnpackKeyBytes(packed));
  }
}

InputWake PagePort::AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                               ArrivedKeys& arrived) {
  const uint64_t before = arrived.arrivals();
  TakeKeys(arrived);
  // Keys already there, a walk's included, end the call before the deadline is looked at, even
  // when `for_key` is false.
  if (arrived.arrivals() != before) return InputWake::kInput;
  std::optional<uint64_t> timeout_ns;
  if (deadline_ns) {
    const uint64_t now_ns = host_.NowNs();
    // Tested before the subtraction, which is unsigned and would wrap for a deadline already past.
    if (now_ns >= *deadline_ns) return InputWake::kDeadline;
    timeout_ns = *deadline_ns - now_ns;
  }
  // Keys that come during this sleep stay with the host until the next TakeKeys. With no deadline,
  // even a wait not meant for keys goes on to WaitForKey.
  if (!for_key && timeout_ns) {
    host_.Sleep(*timeout_ns);
    return InputWake::kDeadline;
  }
  host_.WaitForKey(timeout_ns);
  TakeKeys(arrived);
  return arrived.arrivals() != before ? InputWake::kInput : InputWake::kDeadline;
}

std::optional<uint64_t> PagePort::IdleDeadlineNs(const PcState& state, const RetraceClock& clock) {
  const auto change = pixels::NextLookChange(state, clock.FrameAt(host_.NowNs()));
  if (!change) return std::nullopt;
  return clock.StartOf(*change);
}

}  // namespace cellshow::web
