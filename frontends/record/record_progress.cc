/*
 * Hands pictures and the end to the next sink first, then reports on the stream. Host time decides
 * when a line is due; the time printed is the run's own.
 */
#include "frontends/record/record_progress.h"

#include <cinttypes>
#include <utility>

namespace cellshow::record {
namespace {

constexpr uint64_t kNsPerS = 1'000'000'000;
// The host's clock is read once in this many pictures.
constexpr uint64_t kPicturesPerLook = 16;

}  // namespace

std::string RunTimeText(uint64_t time_ns) {
  // Rounded to tenths before the split, so 59.96 s becomes 600 tenths and reads 1:00.0, not
  // 0:60.0.
  const uint64_t tenths = (time_ns + kNsPerS / 20) / (kNsPerS / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%" PRIu64, tenths / 600,
                tenths / 10 % 60, tenths % 10);
  return text;
}

// now_ns_ must stay declared before start_ns_, whose initializer calls it.
RecordProgress::RecordProgress(PictureSink& next, std::FILE* out, bool terminal,
                               HostClock now_ns)
    : next_(next),
      out_(out),
      terminal_(terminal),
      now_ns_(std::move(now_ns)),
      start_ns_(now_ns_()),
      last_ns_(start_ns_) {}

void RecordProgress::Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) {
  next_.Picture(pc, time_ns, frame);
  ++pictures_;
  if (pictures_ % kPicturesPerLook != 0) return;
  const uint64_t now_ns = now_ns_();
  const uint64_t every_ns = terminal_ ? kNsPerS / 2 : 5 * kNsPerS;
  // last_ns_ begins equal to start_ns_, so a log's first line waits five seconds, not one.
  if (now_ns - start_ns_ < kNsPerS || now_ns - last_ns_ < every_ns) return;
  last_ns_ = now_ns;
  shown_ = true;
  std::fprintf(out_, "%srecording: %" PRIu64 " pictures, %s of the run%s", terminal_ ? "\r" : "",
               pictures_, RunTimeText(time_ns).c_str(), terminal_ ? "" : "\n");
  std::fflush(out_);
}

void RecordProgress::End(uint64_t time_ns) {
  next_.End(time_ns);
  // Without a line shown there is nothing to wipe.
  if (shown_ && terminal_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
}

}  // namespace cellshow::record
