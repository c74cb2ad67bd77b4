#pragma once
// A virtual PC set to a recorded frame, for renderers that read a VirtualPc.

#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"

namespace cellshow::bench {

class FrameMachine {
 public:
  void Load(const RecordedFrame& frame) {
    pc_.Text() = frame.text;
    pc_.Dac() = frame.dac;
    pc_.SetCursor(frame.cursor_column, frame.cursor_row);
    pc_.SetCursorShape(frame.cursor_shape);
    pc_.SetBrightBackground(frame.bright_background);
  }
  const VirtualPc& pc() const { return pc_; }

 private:
  ScriptedFrontend unused_;
  VirtualPc pc_{unused_};
};

}  // namespace cellshow::bench
