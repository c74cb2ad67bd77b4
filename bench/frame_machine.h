#pragma once
// A virtual PC set to a recorded frame, for renderers that read a VirtualPc.

#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"

namespace cellshow::bench {

class FrameMachine {
 public:
  void Load(const RecordedFrame& frame) {
    pc_.SetState(frame);
  }
  const VirtualPc& pc() const { return pc_; }

 private:
  ScriptedFrontend unused_;
  VirtualPc pc_{unused_};
};

}  // namespace cellshow::bench
