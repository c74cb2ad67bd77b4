#pragma once
// The front-end core as a whole `Frontend`, forwarding every wait to it as
// each front end does, for tests that drive a port without the rest of its
// front end (a window's display, a browser page).

#include "platform/frontend.h"
#include "platform/frontend_core.h"

namespace cellshow::testing_support {

class CoreFrontend final : public Frontend {
 public:
  CoreFrontend(FrontendPort& port, WaitPolicy policy) : core_(port, policy) {}
  void PollKeys(VirtualPc& pc) override { core_.PollKeys(pc); }
  void WaitForKey(VirtualPc& pc) override { core_.WaitForKey(pc); }
  void WaitRetrace(VirtualPc& pc) override { core_.WaitRetrace(pc); }
  void Delay(VirtualPc& pc, uint32_t us) override { core_.Delay(pc, us); }
  void ReleaseTimeSlice(VirtualPc& pc) override { core_.ReleaseTimeSlice(pc); }
  uint64_t TimeOfDayMicroseconds() override { return core_.TimeOfDayMicroseconds(); }
  void Present(const VirtualPc& pc) override { core_.Present(pc); }
  const FrontendCore& core() const { return core_; }

 private:
  FrontendCore core_;
};

}  // namespace cellshow::testing_support
