#pragma once
// A recording as an asciicast (version 2): what the terminal front end
// sends for each state of the run (frontends/terminal/renderer.h), from the
// take-over on, in an 80 x 25 terminal of the chosen colour mode, each
// output with its time in the run. The terminal blinks and shows the
// cursor itself, so only a new state is an event. The last event, at the
// end, sends nothing: it holds the last picture until then.

#include <cstdint>
#include <string>

#include "frontends/record/record_frontend.h"
#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/shown_screen.h"
#include "platform/pc_state.h"

namespace cellshow::tool {

class CastRecording final : public record::PictureSink {
 public:
  CastRecording(terminal::ColourMode mode, const std::string& title, record::ByteWriter write);

  void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) override;
  void End(uint64_t time_ns) override;

  uint64_t events() const { return events_; }
  uint64_t duration_ns() const { return end_ns_; }

 private:
  void Event(uint64_t time_ns, const std::string& bytes);

  terminal::TerminalCapabilities caps_;
  terminal::ShownScreen shown_;
  record::ByteWriter write_;
  PcState last_;
  bool have_last_ = false;
  uint64_t events_ = 0;
  uint64_t end_ns_ = 0;
};

}  // namespace cellshow::tool
