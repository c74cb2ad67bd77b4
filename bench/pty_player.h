#pragma once
// The real player run in a pseudo-terminal for the benchmarks, with a far
// end that acts as a terminal of its own: it reads all output, answers the
// start-up probe (device attributes, and synchronized output as supported,
// so that every frame ends in a mark that can be timed), and types keys.
// Every wait is bounded; a player still running when this goes is killed.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow::bench {

using Clock = std::chrono::steady_clock;

class PtyPlayer {
 public:
  // Starts `program` in `cwd` with `env` in a terminal of 100 x 30.
  PtyPlayer(const std::filesystem::path& program, const std::filesystem::path& cwd,
            const std::vector<std::string>& env);
  ~PtyPlayer();
  PtyPlayer(const PtyPlayer&) = delete;
  PtyPlayer& operator=(const PtyPlayer&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // Reads until `frames` frames have ended in all (counted from the start)
  // or `timeout` has passed; the time the last of them arrived, if it did.
  std::optional<Clock::time_point> WaitForFrames(size_t frames, std::chrono::milliseconds timeout);
  size_t frames() const { return frame_ends_.size(); }
  // Reads whatever comes for `span`.
  void Pump(std::chrono::milliseconds span);

  void Send(std::string_view keys);

  // Waits for the end; its resource use, when it ended within `timeout`.
  std::optional<rusage> WaitExit(std::chrono::milliseconds timeout);

  // Processor time the player has used so far, in nanoseconds.
  std::optional<uint64_t> CpuNs() const;
  // The player's largest resident size so far, in kilobytes (VmHWM: its own,
  // since the program was loaded, unlike the rusage of a forked child,
  // which starts from the size of the process it was forked from).
  std::optional<long> PeakResidentKb() const;

 private:
  bool ReadOnce(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Clock::time_point started_;
  std::string pending_;  // output not yet looked at for queries and marks
  std::vector<Clock::time_point> frame_ends_;
};

// A copy of the player with a trailer that names `data_file_name`.
void BindPlayer(const std::filesystem::path& player, const std::filesystem::path& program,
                const std::string& data_file_name);

// The environment of a terminal session that says nothing about 24-bit colour.
std::vector<std::string> TerminalEnvironment();

}  // namespace cellshow::bench
