#pragma once
// The terminal device: raw mode on the input side, whole writes on the output
// side, and the terminal's own mode given back on the way out.
//
// Raw mode: no echo, no line editing, no signals from the keyboard (Ctrl-C
// arrives as a byte and becomes Ctrl-Break), no flow control, no input or
// output translation, and reads that return at once with what is there.

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cellshow::terminal {

// A termios in raw mode, made from the terminal's own.
termios RawModeFrom(const termios& original);

class Terminal {
 public:
  // Puts the terminal on `in_fd` into raw mode; output goes to `out_fd`.
  // Null with a reason when either is not a terminal.
  static std::unique_ptr<Terminal> Open(int in_fd, int out_fd, std::string* error);
  // Gives the mode back if GiveBack has not run.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  struct Size {
    int columns = 0;
    int rows = 0;
  };

  int in_fd() const { return in_fd_; }
  const termios& original_mode() const { return original_; }

  // Sends all of `bytes` (one write() unless the terminal takes less at a
  // time). False once the terminal has gone away; nothing is sent after that.
  bool Write(std::string_view bytes);

  // The window's size in cells; none when the terminal does not tell.
  std::optional<Size> WindowSize() const;

  enum class ReadResult { kData, kNothing, kHangUp };
  // Reads what has arrived, without waiting; *count bytes into `buffer`.
  ReadResult Read(uint8_t* buffer, size_t size, size_t* count);

  // Sends `final_bytes`, drops unread input (keys meant for the player must
  // not reach the shell), and restores the terminal's own mode. Safe to call
  // more than once; only the first call acts.
  void GiveBack(std::string_view final_bytes);

 private:
  Terminal(int in_fd, int out_fd, const termios& original)
      : in_fd_(in_fd), out_fd_(out_fd), original_(original) {}

  int in_fd_ = -1;
  int out_fd_ = -1;
  termios original_{};
  bool raw_ = true;
  bool broken_ = false;
};

}  // namespace cellshow::terminal
