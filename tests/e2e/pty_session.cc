/*
 * Starts a program on a pseudo-terminal and plays the terminal at its other end, for tests that
 * press keys, send signals and look at the screen. The constructor opens the terminal and forks;
 * from then on output moves only when the test calls a waiting method, since no thread reads in
 * the background. Those waits go through Pump to ReadAvailable, which records the raw bytes, feeds
 * the emulator and sends its replies back to the program. The flags for a reaped child and a
 * closed terminal are shared by the waits, the signals and the destructor, so that no pid is
 * reaped or signalled twice.
 */
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace cellshow::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, because a negative timeout would make poll
// wait without limit. With 0.4 ms left it returns 0, which is why WaitUntil adds 1.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// In the child, between fork and exec: the job runs in a process group of
// its own in the terminal's foreground; this process stays in the session
// as its shell would, and ends as the job ends. Reports the job's pid on
// `report_fd`.
[[noreturn]] void RunAsJob(int report_fd, char* const* argv, char* const* envp) {
  // As a shell does: what the terminal sends the foreground is the job's.
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM}) ::signal(s, SIG_IGN);
  const pid_t job = ::fork();
  if (job < 0) ::_exit(126);
  // Both sides of this fork set the process group and the foreground, since either may run first.
  // SIGTTOU is still ignored in both, so tcsetpgrp works even from a background group instead of
  // stopping the caller.
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpgrp());
    // Ignored signals stay ignored across exec, so the defaults come back here, after tcsetpgrp no
    // longer needs SIGTTOU ignored.
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM}) ::signal(s, SIG_DFL);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(0, job);
  // Sent only after the job has its group and the foreground, so whoever reads the pid can signal
  // a job that is already in place.
  [[maybe_unused]] const ssize_t sent = ::write(report_fd, &job, sizeof job);
  ::close(report_fd);
  int status = 0;
  // Without WUNTRACED this returns only when the job ends: a stopped job keeps its parent waiting
  // here.
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // Dies of the same signal as the job, so that the session's waitpid sees the job's own kind of
  // end and not an exit status.
  if (WIFSIGNALED(status)) {
    const int signo = WTERMSIG(status);
    ::signal(signo, SIG_DFL);
    // The job may have died of a signal that dumps core, such as SIGQUIT; this process repeats the
    // death but must not write a core of its own.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signo);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::kill(::getpid(), signo);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged. The null at
// the end is what execve takes as the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// Built from fixed values so that the runner's own locale and TERM cannot change a test; only HOME
// is taken over, with "/" when it is unset.
std::vector<std::string> TerminalEnvironment(bool truecolor) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "PATH=/usr/local/bin:/usr/bin:/bin"};
  const char* home = std::getenv("HOME");
  env.push_back(std::string("HOME=") + (home != nullptr ? home : "/"));
  if (truecolor) env.push_back("COLORTERM=truecolor");
  return env;
}

// `ended` is tested first: a run killed at the deadline has neither a status nor a signal to
// report.
std::string ExitResult::Describe() const {
  if (!ended) return "still running at the deadline (killed)";
  if (exited) return "exited with status " + std::to_string(status);
  return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

LineSettings LineSettings::From(const termios& t) {
  // The flags a raw-mode program switches, nothing the kernel may vary.
  constexpr tcflag_t kInput = ICRNL | IXON | BRKINT | INPCK | ISTRIP;
  constexpr tcflag_t kOutput = OPOST | ONLCR;
  constexpr tcflag_t kLocal = ICANON | ECHO | ISIG | IEXTEN | ECHOE | ECHOK;
  return LineSettings{t.c_iflag & kInput, t.c_oflag & kOutput, t.c_lflag & kLocal, t.c_cc[VMIN],
                      t.c_cc[VTIME]};
}

// Writes a set flag as " echo" and a cleared one as " -echo". BRKINT, INPCK, ISTRIP, ECHOE and
// ECHOK count in the comparison but are not printed, so two unequal settings can give the same
// text.
std::string LineSettings::Describe() const {
  std::string out;
  auto flag = [&](bool on, const char* name) {
    out += on ? " " : " -";
    out += name;
  };
  flag(iflag & ICRNL, "icrnl");
  flag(iflag & IXON, "ixon");
  flag(oflag & OPOST, "opost");
  flag(oflag & ONLCR, "onlcr");
  flag(lflag & ICANON, "icanon");
  flag(lflag & ECHO, "echo");
  flag(lflag & ISIG, "isig");
  flag(lflag & IEXTEN, "iexten");
  out += " min=" + std::to_string(vmin) + " time=" + std::to_string(vtime);
  return out;
}

PtySession::PtySession(const PtyOptions& options)
    : screen_(options.rows, options.cols),
      honours_size_request_(options.honours_size_request),
      answers_palette_(options.answers_palette),
      sgr_report_(options.sgr_report),
      secondary_attributes_(options.secondary_attributes) {
  if (options.argv.empty()) throw std::invalid_argument("PtySession: empty argv");
  screen_.Feed(options.screen_before);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  int slave_fd = -1;
  if (::openpty(&master_fd_, &slave_fd, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  termios settings{};
  ::tcgetattr(slave_fd, &settings);
  // Read before the fork, so these are the settings the program finds, not ones it has made.
  initial_settings_ = LineSettings::From(settings);

  // Everything the child needs is made before the fork: between fork and exec
  // only async-signal-safe calls.
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = options.env;
  std::vector<char*> argv_c = CStrings(argv);
  std::vector<char*> env_c = CStrings(env);
  const std::string cwd = options.cwd.empty() ? std::string(".") : options.cwd.string();
  // Close-on-exec keeps the pipe out of the job. Once the job's parent is gone too, no writer is
  // left and the poll below wakes instead of waiting out its time.
  int job_report[2] = {-1, -1};
  if (options.job_control && ::pipe2(job_report, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }

  pid_ = ::fork();
  if (pid_ < 0) {
    // Kept at once, since the close calls may overwrite errno.
    const int error = errno;
    ::close(slave_fd);
    ::close(master_fd_);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid_ == 0) {
    ::close(master_fd_);
    if (options.controlling_terminal) {
      if (::login_tty(slave_fd) != 0) ::_exit(126);
    } else {
      // A new session has no controlling terminal, and dup2 does not make
      // the pseudo-terminal one.
      if (::setsid() < 0) ::_exit(126);
      for (int fd = 0; fd <= 2; ++fd) {
        if (::dup2(slave_fd, fd) < 0) ::_exit(126);
      }
      // When the terminal already is one of descriptors 0 to 2, closing it would take away a
      // standard stream.
      if (slave_fd > 2) ::close(slave_fd);
    }
    // Signals the test runner ignores or blocks must not be inherited.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGTSTP}) ::signal(s, SIG_DFL);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // Set in the child, so the test runner keeps its own limits; with job control the job inherits
    // them through the second fork.
    for (const auto& [resource, limit] : options.limits) {
      const rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (::setrlimit(static_cast<__rlimit_resource_t>(resource), &value) != 0) ::_exit(126);
    }
    if (options.job_control) {
      ::close(job_report[0]);
      // Does not return, so the execve below is reached only without job control.
      RunAsJob(job_report[1], argv_c.data(), env_c.data());
    }
    ::execve(argv_c[0], argv_c.data(), env_c.data());
    ::_exit(127);
  }
  ::close(slave_fd);
  job_pid_ = pid_;
  if (options.job_control) {
    ::close(job_report[1]);
    pollfd fd{job_report[0], POLLIN, 0};
    pid_t job = -1;
    // If the job's parent dies before reporting, the poll wakes on the hangup and the read gives 0
    // bytes; job_pid_ then still equals pid_, which is the sign of failure below.
    if (::poll(&fd, 1, static_cast<int>(kDefaultWait.count())) > 0 &&
        ::read(job_report[0], &job, sizeof job) == static_cast<ssize_t>(sizeof job)) {
      job_pid_ = job;
    }
    ::close(job_report[0]);
    if (job_pid_ == pid_) {
      // A constructor that throws gets no destructor call, so the child is ended and reaped here.
      KillAndReap();
      throw std::runtime_error("the job did not start");
    }
  }
}

PtySession::~PtySession() {
  if (!reaped_) KillAndReap();
  if (master_fd_ >= 0) ::close(master_fd_);
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        Pump(milliseconds(5));
        continue;
      }
      return;  // the terminal has closed: the keys go nowhere, as on a real one
    }
    // A write may take only part of the bytes; the loop sends the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtySession::ReadAvailable() {
  char buffer[8192];
  const ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
  if (n > 0) {
    raw_.append(buffer, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    if (honours_size_request_) ActOnSizeRequests(std::string_view(buffer, static_cast<size_t>(n)));
    const std::string replies = AsThisTerminalAnswers(
        screen_.TakeReplies(), std::string_view(buffer, static_cast<size_t>(n)));
    if (!replies.empty() && !terminal_closed_) Send(replies);
    return true;
  }
  // On Linux, reading the master fails with EIO once no process holds the other side open, so
  // errors other than EINTR and EAGAIN count as the close.
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) terminal_closed_ = true;
  return false;
}

void PtySession::ActOnSizeRequests(std::string_view bytes) {
  // Only the request itself is looked for; the rest of what the program
  // sends is the emulator's.
  std::string text = size_request_tail_ + std::string(bytes);
  size_request_tail_.clear();
  constexpr std::string_view kStart = "\x1b[8;";
  size_t at = text.find(kStart);
  while (at != std::string::npos) {
    const size_t end = text.find('t', at);
    if (end == std::string::npos) {
      // The longest request acted on, ESC [8;999;999t, has 12 bytes, so an unfinished one under 16
      // is kept for the next read; a longer run without a 't' is dropped.
      if (text.size() - at < 16) size_request_tail_ = text.substr(at);
      return;
    }
    int rows = 0;
    int cols = 0;
    if (std::sscanf(text.c_str() + at + kStart.size(), "%d;%d", &rows, &cols) == 2 && rows > 0 &&
        cols > 0 && rows < 1000 && cols < 1000) {
      Resize(rows, cols);
    }
    at = text.find(kStart, end);
  }
  // A request may be cut anywhere, even in its first bytes.
  for (size_t keep = std::min(kStart.size() - 1, text.size()); keep > 0; --keep) {
    // Tries the longest piece first. If a read ends in ESC [8, the three bytes are kept, and a
    // next read of ";25;80t" completes a request for 25 rows and 80 columns.
    if (kStart.substr(0, keep) == std::string_view(text).substr(text.size() - keep)) {
      size_request_tail_ = text.substr(text.size() - keep);
      break;
    }
  }
}

void PtySession::Resize(int rows, int cols) {
  // The emulator changes size before the kernel does, so whatever the program draws in answer to
  // SIGWINCH meets a screen of the new size.
  screen_.Resize(rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel tells the program with SIGWINCH.
  if (master_fd_ >= 0) ::ioctl(master_fd_, TIOCSWINSZ, &size);
}

// Each entry gets a colour of its own, so a test can tell which answer was used: entry 10 gives
// "rgb:0a0a/0000/000a".
std::string ReportedPaletteColour(int entry) {
  char colour[32];
  std::snprintf(colour, sizeof colour, "rgb:%02x%02x/0000/00%02x", entry, entry, entry);
  return colour;
}

std::string PtySession::AsThisTerminalAnswers(std::string replies, std::string_view bytes) const {
  if (answers_palette_) {
    // The queries come in one piece, with the others, before DA1's: so do
    // the answers.
    std::string palette;
    for (int entry = 0; entry < 16; ++entry) {
      const std::string query = "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
      // A query is recognised only whole and ended by ESC \, within the bytes of this one read.
      if (bytes.find(query) == std::string_view::npos) continue;
      palette += "\x1b]4;" + std::to_string(entry) + ";" + ReportedPaletteColour(entry) + "\x1b\\";
    }
    replies.insert(0, palette);
  }
  if (!secondary_attributes_.empty()) {
    // The emulator's own reply, "CSI > ... c", in one piece as every reply.
    const size_t at = replies.find("\x1b[>");
    // With no such reply `at` is npos and is passed on as `end`, so the one test below covers both
    // searches.
    const size_t end = at == std::string::npos ? at : replies.find('c', at);
    if (end != std::string::npos) {
      replies.replace(at, end + 1 - at, "\x1b[>" + secondary_attributes_ + "c");
    }
  }
  if (sgr_report_ == SgrReport::kEmulator) return replies;
  // The emulator answers a whole query in one go: its reply is never split.
  constexpr std::string_view kSgrReportStart = "\x1bP1$r";
  constexpr std::string_view kTerminator = "\x1b\\";
  const std::string_view rounded =
      sgr_report_ == SgrReport::kNone ? "" : "\x1bP1$r38;5;16m\x1b\\";
  size_t at = replies.find(kSgrReportStart);
  while (at != std::string::npos) {
    const size_t end = replies.find(kTerminator, at);
    // Only a report ending in 'm' is about SGR; a reply about another setting ends the loop and
    // stays as it is.
    if (end == std::string::npos || replies[end - 1] != 'm') break;
    replies.replace(at, end + kTerminator.size() - at, rounded);
    // Goes on after the replacement, which itself begins with kSgrReportStart and would otherwise
    // be found again without end. For kNone the replacement is empty and the reply simply
    // disappears.
    at = replies.find(kSgrReportStart, at + rounded.size());
  }
  return replies;
}

bool PtySession::Pump(milliseconds wait) {
  // Waits up to `wait` for the first bytes, then takes what follows at once,
  // but never for long: a program that draws without pause still returns.
  const auto give_up = Clock::now() + wait + milliseconds(50);
  int timeout_ms = static_cast<int>(wait.count());
  while (!terminal_closed_ && Clock::now() < give_up) {
    pollfd fd{master_fd_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // POLLHUP without data: the read reports the close.
    ReadAvailable();
    // After the first bytes it takes only what is already there. Pump(5 ms) thus waits about 5 ms
    // for a silent program and stops at about 55 ms for one that never pauses.
    timeout_ms = 0;
  }
  return !terminal_closed_;
}

::testing::AssertionResult PtySession::WaitUntil(
    const std::function<bool(const VtermScreen&)>& condition, std::string_view what,
    milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // Tested before the deadline, so even a timeout of 0 looks at the screen once.
    if (condition(screen_)) return ::testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    // Slices of at most 20 ms. The extra 1 keeps the last fraction of a millisecond from becoming
    // a zero wait that spins.
    if (!Pump(milliseconds(std::min(20, RemainingMs(deadline) + 1)))) {
      // Nothing more can arrive once the terminal has closed.
      if (condition(screen_)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "the program closed the terminal before " << what << "\n"
             << screen_.Dump();
    }
  }
  return ::testing::AssertionFailure()
         << "timed out after " << timeout.count() << " ms waiting for " << what << "\n"
         << screen_.Dump();
}

::testing::AssertionResult PtySession::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitUntil([&](const VtermScreen& s) { return s.Find(text); },
                   "the text \"" + std::string(text) + "\"", timeout);
}

::testing::AssertionResult PtySession::WaitQuiet(milliseconds quiet, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  size_t seen = raw_.size();
  auto last_change = Clock::now();
  while (Clock::now() < deadline) {
    Pump(milliseconds(5));
    // Counts bytes, not changes on the screen: output that redraws the same picture also restarts
    // the quiet time.
    if (raw_.size() != seen) {
      seen = raw_.size();
      last_change = Clock::now();
    } else if (Clock::now() - last_change >= quiet || terminal_closed_) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure()
         << "the program kept drawing for " << timeout.count() << " ms\n"
         << screen_.Dump();
}

void PtySession::Signal(int signal_number) {
  // Goes to the program alone, not to its process group or to the parent that job control adds.
  // After reaping, the pid may belong to another process, so nothing is sent.
  if (!reaped_) ::kill(job_pid_, signal_number);
}

bool PtySession::HasEnded() {
  if (!reaped_) {
    int wait_status = 0;
    // The end can be collected only once; the result is kept by Reap, and later calls answer from
    // reaped_.
    if (::waitpid(pid_, &wait_status, WNOHANG) == pid_) Reap(wait_status);
  }
  return reaped_;
}

void PtySession::CloseTerminal() {
  if (master_fd_ >= 0) ::close(master_fd_);
  // Marks the descriptor as gone, so the destructor does not close it again and Resize leaves the
  // kernel alone.
  master_fd_ = -1;
  terminal_closed_ = true;
}

void PtySession::Reap(int wait_status) {
  reaped_ = true;
  result_.ended = true;
  result_.ended_at = Clock::now();
  if (WIFEXITED(wait_status)) {
    result_.exited = true;
    result_.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result_.signal = WTERMSIG(wait_status);
  }
}

void PtySession::KillAndReap() {
  // The job goes first: it is a process of its own, and killing only its parent would leave it
  // running.
  if (job_pid_ != pid_) ::kill(job_pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int wait_status = 0;
  while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

ExitResult PtySession::WaitExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Waits for both the end of the program and the close of the terminal, as either may come first.
  while (!reaped_ || !terminal_closed_) {
    if (!reaped_) {
      int wait_status = 0;
      const pid_t done = ::waitpid(pid_, &wait_status, WNOHANG);
      if (done == pid_) Reap(wait_status);
    }
    if (Clock::now() >= deadline) break;
    if (terminal_closed_) {
      // Nothing to read while the program finishes ending: do not spin.
      ::usleep(2000);
      continue;
    }
    // Output written just before the end is still in the terminal: read it
    // all. Once the program is gone, a quiet terminal has nothing more.
    const size_t before = raw_.size();
    // A process the program left behind can hold the terminal open, so after the end 50 ms without
    // a byte is enough and the close is not waited for.
    Pump(milliseconds(reaped_ ? 50 : 10));
    if (reaped_ && raw_.size() == before) break;
  }
  if (!reaped_) {
    KillAndReap();
    // A fresh result, with `ended` false, tells the caller that the deadline passed and the kill
    // came from here.
    return ExitResult{};
  }
  return result_;
}

// On Linux the master side reports the settings the program made on its own side. After
// CloseTerminal the call fails and the result is all zeros.
LineSettings PtySession::CurrentSettings() const {
  termios settings{};
  ::tcgetattr(master_fd_, &settings);
  return LineSettings::From(settings);
}

}  // namespace cellshow::e2e
