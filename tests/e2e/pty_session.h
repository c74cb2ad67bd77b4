#pragma once
// A program run in a pseudo-terminal whose output is read back through an
// in-memory terminal emulator: keys and signals go in, the screen, every raw
// byte sent, the terminal's line settings and the exit status come out.
//
// Every wait is bounded. A session that is destroyed with its program still
// running kills it and reaps it, so no test leaves a process behind.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/vterm_screen.h"

namespace cellshow::e2e {

using std::chrono::milliseconds;
inline constexpr milliseconds kDefaultWait{5000};

// How the terminal answers a program's question about its SGR state
// (DECRQSS "m"), which tells whether it kept a 24-bit colour.
enum class SgrReport {
  kEmulator,  // as the emulator does: the 24-bit colour kept
  kNone,      // not at all, as a terminal that does not know the question
  kRounded,   // with the colour rounded to a 256-colour entry
};

struct PtyOptions {
  std::vector<std::string> argv;
  std::filesystem::path cwd;
  // The program's whole environment, "NAME=value" each.
  std::vector<std::string> env;
  int rows = 30;
  int cols = 100;
  // Output the terminal showed before the program started.
  std::string screen_before;
  // False: the program gets the pseudo-terminal on its standard input,
  // output and error in a session of its own, but not as its controlling
  // terminal, so the kernel sends it no hangup signal when the terminal goes.
  bool controlling_terminal = true;
  SgrReport sgr_report = SgrReport::kEmulator;
  // True: the program runs as a job-control shell runs a job, in a process
  // group of its own in the terminal's foreground, under a small parent that
  // stays in the session (so a stop really stops it) and ends as it ends.
  bool job_control = false;
  // Resource limits set for the program (RLIMIT_AS, RLIMIT_CORE, ...): the
  // resource and the limit, soft and hard alike.
  std::vector<std::pair<int, unsigned long>> limits;
  // True: the terminal does what the window-size request (CSI 8 ; rows ;
  // columns t) asks, as a terminal that allows it does.
  bool honours_size_request = false;
  // True: the terminal answers the palette query of each of its 16 entries
  // (OSC 4 ; n ; ?) with a colour of its own, rgb:nnnn/0000/00nn for entry
  // n, as a terminal whose palette a program may set does.
  bool answers_palette = false;
  // Not empty: the terminal answers the secondary device-attributes query
  // (CSI > c) with these parameters instead of the emulator's, as the
  // terminal it plays says who it is (rxvt-unicode: "85;95;0").
  std::string secondary_attributes;
};

// The colour the terminal that answers palette queries reports for entry n.
std::string ReportedPaletteColour(int entry);

// The environment of a terminal session: TERM=xterm-256color, a UTF-8
// locale, PATH and HOME, and COLORTERM=truecolor when asked.
std::vector<std::string> TerminalEnvironment(bool truecolor);

struct ExitResult {
  bool ended = false;   // false: still running at the deadline (then killed)
  bool exited = false;  // ended through exit(); `status` holds its status
  int status = -1;
  int signal = 0;  // the signal that ended it, when not exited
  // When the end was seen, within a few milliseconds of it.
  std::chrono::steady_clock::time_point ended_at{};

  std::string Describe() const;
};

// The line settings that a full-screen program changes and must give back.
struct LineSettings {
  tcflag_t iflag = 0;
  tcflag_t oflag = 0;
  tcflag_t lflag = 0;
  cc_t vmin = 0;
  cc_t vtime = 0;

  static LineSettings From(const termios& t);
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
  std::string Describe() const;
};

class PtySession {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // The program's process (the job, with job control).
  pid_t pid() const { return job_pid_; }
  // The terminal's size now, as the program reads it.
  int rows() const { return screen_.rows(); }
  int cols() const { return screen_.cols(); }
  VtermScreen& screen() { return screen_; }
  const VtermScreen& screen() const { return screen_; }
  // Every byte the program sent to the terminal, in order.
  const std::string& raw() const { return raw_; }

  // Types bytes at the keyboard.
  void Send(std::string_view bytes);
  // Reads what the program sends within `wait` into the screen; answers the
  // program's terminal queries. Returns false once the terminal has closed.
  bool Pump(milliseconds wait);

  // Waits until `condition` holds on the screen. On a timeout the failure
  // names `what` and shows the screen.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const VtermScreen&)>& condition,
                                       std::string_view what, milliseconds timeout = kDefaultWait);
  ::testing::AssertionResult WaitForText(std::string_view text,
                                         milliseconds timeout = kDefaultWait);
  // Waits until the program has sent nothing for `quiet`: its screen has
  // settled. Fails if it keeps sending until the deadline.
  ::testing::AssertionResult WaitQuiet(milliseconds quiet, milliseconds timeout = kDefaultWait);

  void Signal(int signal_number);
  // Whether the program has ended, without waiting and without reading
  // its output.
  bool HasEnded();
  // Closes the terminal's far side, as when the terminal window is closed
  // or the connection drops: the program's reads and writes fail from now
  // on, and a program whose controlling terminal it is gets a hangup.
  void CloseTerminal();
  // Waits for the program to end, reading its output to the last byte; a
  // program still running at the deadline is killed and reported as not ended.
  ExitResult WaitExit(milliseconds timeout = kDefaultWait);

  // The terminal's line settings before the program started and now.
  const LineSettings& initial_settings() const { return initial_settings_; }
  LineSettings CurrentSettings() const;

 private:
  void Reap(int wait_status);
  void KillAndReap();
  bool ReadAvailable();
  // Acts on the window-size requests in `bytes`, as the terminal played here.
  void ActOnSizeRequests(std::string_view bytes);
  void Resize(int rows, int cols);
  // The emulator's answers as the terminal played here gives them, with
  // its answers to the palette queries in `bytes` first.
  std::string AsThisTerminalAnswers(std::string replies, std::string_view bytes) const;

  VtermScreen screen_;
  int master_fd_ = -1;
  pid_t pid_ = -1;      // the child this process reaps
  pid_t job_pid_ = -1;  // the program itself
  bool honours_size_request_ = false;
  bool answers_palette_ = false;
  std::string size_request_tail_;  // the start of a request cut by a read
  bool reaped_ = false;
  bool terminal_closed_ = false;
  ExitResult result_;
  std::string raw_;
  LineSettings initial_settings_;
  SgrReport sgr_report_ = SgrReport::kEmulator;
  std::string secondary_attributes_;
};

}  // namespace cellshow::e2e
