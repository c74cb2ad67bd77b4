#include "frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "frontends/terminal/signals.h"

namespace cellshow::terminal {
namespace {

// Opens the terminal on `fd` again by its name, for writing only and
// non-blocking. A description of its own: the shell's stays as it was.
int ReopenForWriting(int fd) {
  std::array<char, PATH_MAX> name{};
  if (ttyname_r(fd, name.data(), name.size()) != 0) return -1;
  int reopened = -1;
  do {
    reopened = open(name.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (reopened < 0 && errno == EINTR);
  if (reopened < 0) return -1;
  // The name may have been given to another terminal meanwhile.
  if (isatty(reopened) == 0) {
    close(reopened);
    return -1;
  }
  return reopened;
}

}  // namespace

termios RawModeFrom(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  // Nothing this front end sends relies on output translation: it never
  // sends a line feed, only cursor moves.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

std::unique_ptr<Terminal> Terminal::Open(int in_fd, int out_fd, std::string* error,
                                         const SignalWatch* signals) {
  if (isatty(in_fd) == 0) {
    *error = "standard input is not a terminal";
    return nullptr;
  }
  if (isatty(out_fd) == 0) {
    *error = "standard output is not a terminal";
    return nullptr;
  }
  termios original{};
  if (tcgetattr(in_fd, &original) != 0) {
    *error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  const termios raw = RawModeFrom(original);
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) {
    *error = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Terminal>(new Terminal(in_fd, out_fd, original, signals));
}

Terminal::Terminal(int in_fd, int out_fd, const termios& original, const SignalWatch* signals)
    : in_fd_(in_fd), out_fd_(out_fd), original_(original), signals_(signals) {
  write_fd_ = ReopenForWriting(out_fd);
  if (write_fd_ >= 0) {
    own_write_fd_ = true;
    return;
  }
  // No name to open it by (a terminal outside this file system's view):
  // the shared description goes non-blocking for the run, and back after.
  write_fd_ = out_fd;
  const int flags = fcntl(out_fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(out_fd, F_SETFL, flags | O_NONBLOCK) == 0) {
    out_flags_ = flags;
  }
}

Terminal::~Terminal() {
  GiveBack({});
  CloseWriteFd();
}

void Terminal::CloseWriteFd() {
  if (own_write_fd_ && write_fd_ >= 0) close(write_fd_);
  if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_);
  own_write_fd_ = false;
  out_flags_ = -1;
  write_fd_ = -1;
}

bool Terminal::WaitForRoom() {
  // The wake pipe ends the wait on any signal; what it holds is left for the
  // front end (a resize must still reach it). Once it has been seen, the
  // wait goes on without it, in short steps, so that an ending signal that
  // comes later is still noticed at once (it interrupts the poll) or within
  // a step. The keyboard is watched all along: Ctrl-C must not wait for a
  // terminal that may never read again.
  constexpr int kStepMs = 100;
  bool woken = false;
  bool keys = static_cast<bool>(key_watch_);
  for (;;) {
    if (ctrl_break_) return false;
    if (signals_ != nullptr && signals_->EndSignalPending()) return false;
    const int wake_fd = signals_ != nullptr && !woken ? signals_->wake_fd() : -1;
    std::array<pollfd, 3> fds = {pollfd{write_fd_, POLLOUT, 0}, pollfd{wake_fd, POLLIN, 0},
                                 pollfd{keys ? in_fd_ : -1, POLLIN, 0}};
    const int ready = poll(fds.data(), fds.size(), woken ? kStepMs : -1);
    if (ready < 0 && errno != EINTR) return true;  // let the write tell what is wrong
    if (ready <= 0) continue;
    if (fds[1].revents != 0) woken = true;
    // A keyboard that has hung up is left for the front end to notice.
    if ((fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      keys = false;
    } else if ((fds[2].revents & POLLIN) != 0) {
      keys = TakeKeys();
    }
    if (ctrl_break_) return false;
    if (fds[0].revents != 0) return true;
  }
}

bool Terminal::TakeKeys() {
  std::array<uint8_t, 256> buffer{};
  for (bool first = true;; first = false) {
    size_t count = 0;
    const ReadResult result = Read(buffer.data(), buffer.size(), &count);
    if (result == ReadResult::kHangUp) return false;
    // Readable with nothing to read is an input at its end, which a poll
    // would report again and again.
    if (result == ReadResult::kNothing) return !first;
    if (key_watch_(std::span<const uint8_t>(buffer.data(), count))) {
      ctrl_break_ = true;
      return true;
    }
  }
}

Terminal::WriteResult Terminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (broken_ || write_fd_ < 0) return WriteResult::kGone;
    const ssize_t written = write(write_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitForRoom()) return WriteResult::kGaveWay;
    } else {
      broken_ = true;
    }
  }
  return broken_ ? WriteResult::kGone : WriteResult::kDone;
}

std::optional<Terminal::Size> Terminal::WindowSize() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return Size{size.ws_col, size.ws_row};
}

std::optional<Terminal::Size> Terminal::WindowPixels() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    return std::nullopt;
  }
  return Size{size.ws_xpixel, size.ws_ypixel};
}

Terminal::ReadResult Terminal::Read(uint8_t* buffer, size_t size, size_t* count) {
  *count = 0;
  for (;;) {
    const ssize_t got = read(in_fd_, buffer, size);
    if (got > 0) {
      *count = static_cast<size_t>(got);
      return ReadResult::kData;
    }
    if (got == 0) return ReadResult::kNothing;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::kNothing;
    return ReadResult::kHangUp;
  }
}

void Terminal::LeaveRawMode() {
  if (!raw_) return;
  raw_ = false;
  tcsetattr(in_fd_, TCSANOW, &original_);
}

void Terminal::EnterRawMode() {
  if (raw_ || given_back_) return;
  const termios raw = RawModeFrom(original_);
  if (tcsetattr(in_fd_, TCSANOW, &raw) == 0) raw_ = true;
}

void Terminal::GiveBack(std::string_view final_bytes) {
  if (given_back_) return;
  given_back_ = true;
  if (Send(final_bytes) == WriteResult::kGaveWay) {
    // The terminal is not reading and the player must end: what it has not
    // taken of the last frames goes, and the way back to its own modes is
    // put in their place, once and without waiting.
    tcflush(write_fd_, TCOFLUSH);
    [[maybe_unused]] const ssize_t ignored = write(write_fd_, final_bytes.data(), final_bytes.size());
  }
  tcflush(in_fd_, TCIFLUSH);
  // TCSANOW, not TCSADRAIN: a terminal that no longer reads must not keep the
  // program from ending. The bytes already written were translated (or not)
  // when they were written.
  raw_ = false;
  tcsetattr(in_fd_, TCSANOW, &original_);
  if (out_flags_ >= 0) {
    fcntl(out_fd_, F_SETFL, out_flags_);
    out_flags_ = -1;
  }
}

}  // namespace cellshow::terminal
