#include "frontends/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cellshow::terminal {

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

std::unique_ptr<Terminal> Terminal::Open(int in_fd, int out_fd, std::string* error) {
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
  return std::unique_ptr<Terminal>(new Terminal(in_fd, out_fd, original));
}

Terminal::~Terminal() { GiveBack({}); }

bool Terminal::Write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t written = write(out_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output was left non-blocking by whoever started us.
      pollfd out{out_fd_, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) broken_ = true;
    } else {
      broken_ = true;
    }
  }
  return !broken_;
}

std::optional<Terminal::Size> Terminal::WindowSize() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return Size{size.ws_col, size.ws_row};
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

void Terminal::GiveBack(std::string_view final_bytes) {
  if (!raw_) return;
  raw_ = false;
  Write(final_bytes);
  tcflush(in_fd_, TCIFLUSH);
  // TCSANOW, not TCSADRAIN: a terminal that no longer reads must not keep the
  // program from ending. The bytes already written were translated (or not)
  // when they were written.
  tcsetattr(in_fd_, TCSANOW, &original_);
}

}  // namespace cellshow::terminal
