#pragma once
// How far a recording has come, told while it takes long: the pictures so
// far and the time of the run they have reached, on a stream (the tool's
// standard error). Every picture is passed on to the next sink. Nothing is
// told in the first second of the host's time; after it, on a terminal, one
// line rewritten in place at most every half second (and wiped at the end),
// elsewhere (a log) a line of its own every five seconds.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "frontends/record/record_frontend.h"

namespace cellshow::record {

// A time of the run as progress tells it: minutes, seconds and tenths
// (1:05.3).
std::string RunTimeText(uint64_t time_ns);

class RecordProgress final : public PictureSink {
 public:
  // The host's monotonic clock in nanoseconds.
  using HostClock = std::function<uint64_t()>;

  RecordProgress(PictureSink& next, std::FILE* out, bool terminal, HostClock now_ns);

  void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) override;
  void End(uint64_t time_ns) override;

 private:
  PictureSink& next_;
  std::FILE* out_;
  bool terminal_;
  HostClock now_ns_;
  uint64_t start_ns_;
  uint64_t last_ns_;
  uint64_t pictures_ = 0;
  bool shown_ = false;
};

}  // namespace cellshow::record
