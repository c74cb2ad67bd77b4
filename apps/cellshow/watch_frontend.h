#pragma once
// A front end that watches files while it plays: every wait of the player
// looks (a few times a second, not on every poll) whether a file it was
// given changed, and if one did, stops the run by throwing FilesChanged, so
// that `cellshow play --watch` can repack and restart where the author was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/frontend.h"

namespace cellshow::tool {

struct FilesChanged {};

// What a file looks like from outside: changed when any of these differ.
struct FileStamp {
  bool exists = false;
  int64_t modified_ns = 0;
  int64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& path);

class WatchFrontend final : public Frontend {
 public:
  explicit WatchFrontend(Frontend& inner) : inner_(inner) {}

  // The files to watch, from now on, as they are now.
  void Watch(const std::vector<std::filesystem::path>& files);
  // Whether any watched file differs from when Watch was called (looks at
  // most every kLookInterval, unless `now` is set).
  bool Changed(bool now = false);

  void PollKeys(VirtualPc& pc) override;
  void WaitForKey(VirtualPc& pc) override;
  void WaitRetrace(VirtualPc& pc) override;
  void Delay(VirtualPc& pc, uint32_t microseconds) override;
  void ReleaseTimeSlice(VirtualPc& pc) override;
  uint64_t TimeOfDayMicroseconds() override { return inner_.TimeOfDayMicroseconds(); }
  void Present(const VirtualPc& pc) override { inner_.Present(pc); }
  void Finish(const VirtualPc& pc) override { inner_.Finish(pc); }
  void Abandon() override { inner_.Abandon(); }
  bool PictureShown() const override { return inner_.PictureShown(); }
  bool RowKept(int row) const override { return inner_.RowKept(row); }
  std::optional<ScreenDevice> ShownOn() const override { return inner_.ShownOn(); }
  void Note(std::string_view step) override { inner_.Note(step); }

 private:
  static constexpr std::chrono::milliseconds kLookInterval{250};
  static constexpr int kPollsBeforeFrameWait = 8;
  void StopIfChanged();

  Frontend& inner_;
  std::vector<std::pair<std::filesystem::path, FileStamp>> files_;
  std::chrono::steady_clock::time_point last_look_{};
  int empty_polls_ = 0;
};

}  // namespace cellshow::tool
