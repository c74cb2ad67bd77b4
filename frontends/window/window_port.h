#pragma once
// The window as a port of the front-end core (platform/frontend_core.h): a
// state is shown by handing it to the display thread over the link, and
// input is waited for on the link's condition, which the display thread
// signals for keys, the window's close, the end signals and its own end.

#include <functional>
#include <optional>

#include "frontends/window/window_link.h"
#include "platform/frontend_core.h"
#include "platform/pointer_keys.h"

namespace cellshow::window {

class WindowPort final : public FrontendPort {
 public:
  // `wake_display` tells the display thread that a state is waiting.
  WindowPort(WindowLink& link, std::function<void()> wake_display)
      : link_(link), wake_display_(std::move(wake_display)) {}

  // The frame does not matter: the display thread blinks by itself.
  void Show(const VirtualPc& pc, uint64_t frame) override;
  // Keys end every wait: they are taken from the link as they come.
  InputWake AwaitInput(std::optional<uint64_t> deadline_ns, bool for_key,
                       ArrivedKeys& arrived) override;
  uint64_t NowNs() override;

  // Hands `state` to the display thread, unless it is the one it has.
  void Publish(const PcState& state);
  const PcState& published() const { return published_; }

 private:
  // Under the link's lock.
  void TakeInput(ArrivedKeys& arrived);
  void TakePointer();
  void AddKey(PcKey key);

  WindowLink& link_;
  std::function<void()> wake_display_;
  PcState published_;
  bool have_published_ = false;
  // The mouse as keys, seeing every state shown (a walk to a clicked label
  // goes a key a picture).
  PointerKeys pointer_;
};

}  // namespace cellshow::window
