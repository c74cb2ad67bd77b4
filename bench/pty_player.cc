/*
 * Runs a program on one end of a pseudo-terminal and plays the terminal on the other. Waiting,
 * pumping and blocked sends all go through ReadOnce, which takes in output, answers the program's
 * queries and notes when each frame ended; WaitForFrames looks up its result in those notes.
 * Nothing is read or answered between calls, so a caller must keep calling or the program may
 * stall on a full terminal. CPU and memory figures come from /proc and have to be fetched before
 * WaitExit collects the process.
 */
#include "bench/pty_player.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace cellshow::bench {
namespace {

constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kSynchronizedQuery = "\x1b[?2026$p";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
// Kept back of the output for a mark cut in two by a read.
constexpr size_t kKeep = 16;

}  // namespace

PtyPlayer::PtyPlayer(const std::filesystem::path& program, const std::filesystem::path& cwd,
                     const std::vector<std::string>& env) {
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  // execve wants writable strings, so the pointers refer to this copy, which must not change once
  // they are taken. All of it is built before the fork, leaving the child only chdir and execve.
  std::vector<std::string> env_copy = env;
  std::vector<char*> envp;
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  // Taken before the fork, so that times measured from it include creating the process.
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The directory changes before execve, so a relative program path is looked up from cwd.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // Without O_NONBLOCK a write in Send could block while the player itself waits for its output to
  // be read.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPlayer::~PtyPlayer() {
  // Once WaitExit has collected the process its number may belong to another, which must not be
  // killed.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyPlayer::ReadOnce(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  // One time for the whole read: frames whose marks arrive together get the same time.
  const Clock::time_point now = Clock::now();
  pending_.append(buffer, static_cast<size_t>(got));
  std::string answers;
  for (size_t at = 0; (at = pending_.find(kSynchronizedQuery, at)) != std::string::npos; ++at) {
    answers += "\x1b[?2026;2$y";
  }
  for (size_t at = 0; (at = pending_.find(kDeviceAttributesQuery, at)) != std::string::npos; ++at) {
    answers += "\x1b[?62;22c";
  }
  for (size_t at = 0; (at = pending_.find(kFrameEnd, at)) != std::string::npos; ++at) {
    frame_ends_.push_back(now);
  }
  // Everything looked at goes, but the last few bytes, which may begin a
  // mark whose rest is still to come; a mark found in them is not kept.
  size_t keep_from = pending_.size() > kKeep ? pending_.size() - kKeep : 0;
  const size_t last_escape = pending_.rfind('\x1b');
  // If the output ends in the first five bytes of a mark, those five stay and the next read
  // completes it. A mark that is already whole was counted above; keeping it would count and
  // answer it twice.
  if (last_escape != std::string::npos && last_escape >= keep_from) {
    const std::string_view tail(pending_.data() + last_escape, pending_.size() - last_escape);
    const bool complete = tail.find(kFrameEnd) == 0 || tail.find(kDeviceAttributesQuery) == 0 ||
                          tail.find(kSynchronizedQuery) == 0;
    keep_from = complete ? pending_.size() : last_escape;
  } else {
    keep_from = pending_.size();
  }
  pending_.erase(0, keep_from);
  // Send may call ReadOnce again when the terminal is full, so pending_ must be trimmed before
  // this.
  if (!answers.empty()) Send(answers);
  return true;
}

std::optional<Clock::time_point> PtyPlayer::WaitForFrames(size_t frames,
                                                          std::chrono::milliseconds timeout) {
  const Clock::time_point give_up = Clock::now() + timeout;
  while (frame_ends_.size() < frames && Clock::now() < give_up) ReadOnce(5);
  if (frame_ends_.size() < frames) return std::nullopt;
  // Frames count from 1, so `frames` must be at least 1. A frame that has already ended is
  // returned without reading.
  return frame_ends_[frames - 1];
}

void PtyPlayer::Pump(std::chrono::milliseconds span) {
  const Clock::time_point until = Clock::now() + span;
  while (Clock::now() < until) ReadOnce(10);
}

void PtyPlayer::Send(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EAGAIN) {
      // The terminal takes no more input for now; reading output lets a player stuck on writing
      // get back to its keys.
      ReadOnce(1);
      continue;
    }
    if (n <= 0) return;
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

std::optional<rusage> PtyPlayer::WaitExit(std::chrono::milliseconds timeout) {
  const Clock::time_point give_up = Clock::now() + timeout;
  while (Clock::now() < give_up) {
    // Output is still drained here, or a player with much left to write could not reach its end.
    ReadOnce(5);
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      reaped_ = true;
      return usage;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> PtyPlayer::CpuNs() const {
  // schedstat's first field: time on a processor, in nanoseconds.
  std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
  uint64_t ns = 0;
  // When schedstat cannot be read, the clock ticks in stat serve instead, which are coarser.
  if (schedstat >> ns) return ns;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string field;
  uint64_t utime = 0;
  uint64_t stime = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  if (!stat) return std::nullopt;
  // Multiplying before dividing keeps whole ticks exact: 3 ticks at 100 a second are 30,000,000
  // ns.
  return (utime + stime) * 1'000'000'000ull / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

std::optional<long> PtyPlayer::PeakResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

void BindPlayer(const std::filesystem::path& player, const std::filesystem::path& program,
                const std::string& data_file_name) {
  std::ifstream in(player, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || data_file_name.size() > 20) {
    throw std::runtime_error("cannot bind the player");
  }
  // The trailer is always 21 bytes: the length, the name, then zeros. An 8-character name gives
  // the byte 8, the name and 12 zeros, which is why names over 20 characters are refused.
  std::vector<char> trailer(21, 0);
  trailer[0] = static_cast<char>(data_file_name.size());
  std::copy(data_file_name.begin(), data_file_name.end(), trailer.begin() + 1);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  std::ofstream out(program, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before anyone can start it, as Linux refuses to execute a file that is open for
  // writing.
  out.close();
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::vector<std::string> TerminalEnvironment() {
  // A fixed list instead of the caller's own environment, so that results do not depend on the
  // terminal the benchmark is started from; only HOME is passed on, if set.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
  return env;
}

}  // namespace cellshow::bench
