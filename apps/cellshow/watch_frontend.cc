#include "apps/cellshow/watch_frontend.h"

#include <sys/stat.h>

#include "platform/virtual_pc.h"

namespace cellshow::tool {

FileStamp StampOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
          static_cast<int64_t>(info.st_size), static_cast<uint64_t>(info.st_ino)};
}

void WatchFrontend::Watch(const std::vector<std::filesystem::path>& files) {
  files_.clear();
  for (const auto& file : files) files_.emplace_back(file, StampOf(file));
  last_look_ = std::chrono::steady_clock::now();
}

bool WatchFrontend::Changed(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - last_look_ < kLookInterval) return false;
  last_look_ = time;
  for (const auto& [file, stamp] : files_) {
    if (StampOf(file) != stamp) return true;
  }
  return false;
}

void WatchFrontend::StopIfChanged() {
  if (Changed()) throw FilesChanged{};
}

void WatchFrontend::PollKeys(VirtualPc& pc) {
  // A front end may sleep until a key once polls keep finding none; a
  // bounded wait first keeps every poll short, so that a change is seen
  // while nobody types: a frame's wait once the player is only waiting for
  // keys, none while it animates between polls.
  if (empty_polls_ >= kPollsBeforeFrameWait) {
    inner_.WaitRetrace(pc);
  } else {
    inner_.Delay(pc, 0);
  }
  inner_.PollKeys(pc);
  empty_polls_ = pc.KeyBufferEmpty() ? empty_polls_ + 1 : 0;
  StopIfChanged();
}

void WatchFrontend::WaitForKey(VirtualPc& pc) {
  while (pc.KeyBufferEmpty() && !pc.CtrlBreakPending()) PollKeys(pc);
}

void WatchFrontend::WaitRetrace(VirtualPc& pc) {
  empty_polls_ = 0;
  inner_.WaitRetrace(pc);
  StopIfChanged();
}

void WatchFrontend::Delay(VirtualPc& pc, uint32_t microseconds) {
  empty_polls_ = 0;
  inner_.Delay(pc, microseconds);
  StopIfChanged();
}

void WatchFrontend::ReleaseTimeSlice(VirtualPc& pc) {
  // As a poll: the inner front end's release may sleep until a key.
  PollKeys(pc);
}

}  // namespace cellshow::tool
