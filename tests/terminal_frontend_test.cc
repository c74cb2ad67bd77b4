// The terminal front end on a pseudo-terminal: raw mode on, the terminal's
// own mode back on every way out, keys decoded into the keyboard buffer,
// signals and a hang-up turned into the end of the run. Every wait here is
// bounded, so a fault fails the test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "platform/keys.h"
#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/open_terminal.h"
#include "platform/screen_device.h"
#include "frontends/terminal/signal_stack.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {
namespace {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  int master() const { return master_; }
  void Resize(int columns, int rows) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program sent, read until it has been quiet for a moment.
  std::string Output() const {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN) != 0) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

// What the sessions' terminal is taken to have: 24-bit colour, nothing else
// asked for.
TerminalCapabilities Caps() {
  TerminalCapabilities caps;
  caps.colour_mode = ColourMode::kTrueColour;
  return caps;
}

struct Session {
  explicit Session(const TerminalCapabilities& caps = Caps()) {
    if (!pty.ok()) return;
    TerminalOptions options;
    options.in_fd = pty.slave();
    options.out_fd = pty.slave();
    options.capabilities = caps;
    frontend = OpenTerminalFrontend(options, &error);
    if (frontend) pc = std::make_unique<VirtualPc>(*frontend);
  }
  ~Session() {
    pc.reset();
    frontend.reset();
  }

  // Polls keys for at most about two seconds until `done` holds.
  template <typename Done>
  bool PollUntil(Done done) {
    for (int i = 0; i < 2000 && !done(); ++i) frontend->PollKeys(*pc);
    return done();
  }

  Pty pty;
  std::string error;
  std::unique_ptr<TerminalFrontend> frontend;
  std::unique_ptr<VirtualPc> pc;
};

TEST(TerminalFrontendTest, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Pty pty;
  ASSERT_TRUE(pty.ok());
  struct Case {
    int in_fd;
    int out_fd;
    std::string reason;
  };
  const Case cases[] = {{fds[0], pty.slave(), "standard input is not a terminal"},
                        {pty.slave(), fds[1], "standard output is not a terminal"}};
  for (const Case& c : cases) {
    TerminalOptions options;
    options.in_fd = c.in_fd;
    options.out_fd = c.out_fd;
    std::string error;
    EXPECT_EQ(OpenTerminalFrontend(options, &error), nullptr);
    EXPECT_EQ(error, c.reason);
  }
  close(fds[0]);
  close(fds[1]);
  // Nothing was left behind: the terminal can be taken now.
  Session session;
  EXPECT_NE(session.frontend, nullptr) << session.error;
}

TEST(TerminalFrontendTest, TakesOverAndGivesBackOnFinish) {
  Pty probe;
  ASSERT_TRUE(probe.ok());
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  const termios raw = session.pty.Mode();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(session.pty.Output(), TakeOverSequence());

  session.pc->SetCursor(5, 7);
  session.pc->Text()[0] = 'Q';
  session.frontend->Finish(*session.pc);
  EXPECT_TRUE(SameMode(session.pty.Mode(), probe.Mode()));
  const std::string out = session.pty.Output();
  EXPECT_NE(out.find('Q'), std::string::npos);  // the last picture was drawn
  // The prompt goes below row 1, the lowest that shows anything.
  const std::string give_back = GiveBackSequence(1, Caps());
  ASSERT_GE(out.size(), give_back.size());
  EXPECT_EQ(out.substr(out.size() - give_back.size()), give_back);
  // A second Finish, and the destructor after it, send nothing more.
  session.frontend->Finish(*session.pc);
  session.pc.reset();
  session.frontend.reset();
  EXPECT_EQ(session.pty.Output(), "");
}

TEST(TerminalFrontendTest, DestructorGivesTheTerminalBack) {
  Pty probe;
  ASSERT_TRUE(probe.ok());
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->SetCursor(3, 4);
  session.pc->Present();
  session.pty.Output();
  session.pc.reset();
  session.frontend.reset();  // as an exception on its way out would
  EXPECT_TRUE(SameMode(session.pty.Mode(), probe.Mode()));
  // The PC screen is still blank: nothing to keep, the prompt at the top.
  EXPECT_EQ(session.pty.Output(), GiveBackSequence(0, Caps()));
}

void PutCell(VirtualPc& pc, int column, int row, uint8_t character, uint8_t attribute) {
  const auto offset = static_cast<size_t>(PcState::Offset(column, row));
  pc.Text()[offset] = character;
  pc.Text()[offset + 1] = attribute;
}

// A terminal that draws sixel, with cells of the PC's size: the picture
// goes out, nothing for a still screen, a blink phase's row by itself, and
// at the end the text of the last screen in the picture's place, with the
// modes given back.
TEST(TerminalFrontendTest, GraphicsModeDrawsThePictureAndLeavesItsText) {
  TerminalCapabilities caps = Caps();
  caps.sixel = true;
  caps.cell_width_px = 9;
  caps.cell_height_px = 16;
  Session session(caps);
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Output();
  session.pc->SetCursorShape(0x2000);  // hidden: its blinking is another row's
  PutCell(*session.pc, 1, 1, 'Q', 0x1F);
  session.pc->Present();
  const std::string first = session.pty.Output();
  EXPECT_NE(first.find("\x1b[?8452h"), std::string::npos);
  EXPECT_NE(first.find("\x1b[H\x1bP0;1;0q\"1;1;720;400"), std::string::npos);
  session.pc->Present();
  EXPECT_EQ(session.pty.Output(), "") << "a still screen sends nothing";
  // A blinking star on row 6: its phase turns within 32 frames, and only
  // its row goes out.
  PutCell(*session.pc, 5, 6, '*', 0x8E);
  session.pc->Present();
  EXPECT_NE(session.pty.Output().find("\x1b[6H\x1bP0;1;0q\"1;1;720;16"), std::string::npos);
  std::string blink;
  for (int i = 0; i < 40 && blink.find("\x1bP") == std::string::npos; ++i) {
    session.frontend->PollKeys(*session.pc);
    blink += session.pty.Output();
  }
  EXPECT_NE(blink.find("\x1b[6H\x1bP0;1;0q\"1;1;720;16"), std::string::npos) << "the blink";
  EXPECT_EQ(blink.find("\x1b[H\x1bP"), std::string::npos) << "only the blinking row";
  session.frontend->Finish(*session.pc);
  const std::string out = session.pty.Output();
  const size_t gone = out.find("\x1b[?8452l\x1b[0m\x1b[2J");
  ASSERT_NE(gone, std::string::npos);
  EXPECT_EQ(out.find("\x1bP", gone), std::string::npos) << "no picture after it";
  EXPECT_NE(out.find('Q', gone), std::string::npos) << "the text in its place";
  const std::string give_back = GiveBackSequence(6, caps);
  ASSERT_GE(out.size(), give_back.size());
  EXPECT_EQ(out.substr(out.size() - give_back.size()), give_back);
}

// The prompt goes on the line below the lowest row that a person sees
// anything on: a glyph other than a blank, or a background that is not
// black as the DAC and the meaning of bit 7 make it.
TEST(TerminalFrontendTest, GivesThePromptTheLineBelowTheLowestRowThatShowsAnything) {
  struct Case {
    const char* name;
    void (*paint)(VirtualPc& pc);
    int last_row;
  };
  const Case cases[] = {
      {"Blank", [](VirtualPc&) {}, 0},
      {"AReportOnRowOne", [](VirtualPc& pc) { PutCell(pc, 1, 1, '(', 0x0C); }, 1},
      {"NulAndFfBelowAreBlank",
       [](VirtualPc& pc) {
         PutCell(pc, 1, 2, 'Q', 0x07);
         PutCell(pc, 5, 9, 0x00, 0x0F);
         PutCell(pc, 80, 17, 0xFF, 0x0F);
       },
       2},
      {"ABackgroundAlone", [](VirtualPc& pc) { PutCell(pc, 80, 14, ' ', 0x10); }, 14},
      {"BlinkOnBlackIsBlank",
       [](VirtualPc& pc) {
         PutCell(pc, 1, 3, 'Q', 0x07);
         PutCell(pc, 10, 20, ' ', 0x8F);
       },
       3},
      {"Bit7AsBrightBackground",
       [](VirtualPc& pc) {
         pc.SetBrightBackground(true);
         PutCell(pc, 1, 3, 'Q', 0x07);
         PutCell(pc, 10, 20, ' ', 0x8F);
       },
       20},
      {"ABlueTheDacMadeBlack",
       [](VirtualPc& pc) {
         PutCell(pc, 1, 3, 'Q', 0x07);
         PutCell(pc, 10, 22, ' ', 0x1F);
         pc.Dac()[3] = pc.Dac()[4] = pc.Dac()[5] = 0;
       },
       3},
      {"TheWholeScreen", [](VirtualPc& pc) { PutCell(pc, 40, 25, 'x', 0x07); }, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    ASSERT_NE(session.frontend, nullptr) << session.error;
    c.paint(*session.pc);
    session.pc->Present();
    session.pty.Output();
    session.frontend->Finish(*session.pc);
    const std::string out = session.pty.Output();
    const std::string give_back = GiveBackSequence(c.last_row, Caps());
    ASSERT_GE(out.size(), give_back.size()) << out;
    EXPECT_EQ(out.substr(out.size() - give_back.size()), give_back);
    // A window of 30 rows scrolls nothing away; only a cleared screen is
    // not kept.
    EXPECT_EQ(session.frontend->RowKept(1), c.last_row != 0);
  }
}

// In a window just as tall as the PC screen (or one that does not tell its
// size, taken to be just large enough), a picture that fills it loses its
// top row to the prompt's line; one that leaves the bottom row empty loses
// nothing. The screen is the terminal the front end writes to.
TEST(TerminalFrontendTest, TellsWhichRowsTheWindowKeptAndWhereItIs) {
  for (const auto& [window_rows, lowest] :
       {std::pair{kScreenRows, 24}, {kScreenRows, 25}, {0, 24}, {0, 25}}) {
    SCOPED_TRACE(testing::Message() << window_rows << " rows, " << lowest);
    Session session;
    ASSERT_NE(session.frontend, nullptr) << session.error;
    session.pty.Resize(window_rows == 0 ? 0 : kScreenColumns, window_rows);
    raise(SIGWINCH);
    session.pc->Text()[static_cast<size_t>(PcState::Offset(1, 1))] = 'T';
    session.pc->Text()[static_cast<size_t>(PcState::Offset(1, lowest))] = 'B';
    session.pc->Present();
    session.frontend->Finish(*session.pc);
    EXPECT_EQ(session.frontend->RowKept(1), lowest < kScreenRows);
    EXPECT_TRUE(session.frontend->RowKept(2));
    const auto shown_on = session.frontend->ShownOn();
    const auto slave = DeviceOf(session.pty.slave());
    ASSERT_TRUE(shown_on && slave);
    EXPECT_TRUE(SameDevice(*shown_on, *slave));
    const auto master = DeviceOf(session.pty.master());
    ASSERT_TRUE(master);
    EXPECT_FALSE(SameDevice(*shown_on, *master));
  }
}

TEST(TerminalFrontendTest, KeysArriveAsPcKeyBytes) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Type("\x1b[Bq\x1bOP\r\xc3\xa9");
  // ReadKey waits through the front end; the keys are there already.
  const uint8_t want[] = {0, scan::kDown, 'q', 0, scan::kF1, 13, 0x82};
  for (const uint8_t byte : want) EXPECT_EQ(session.pc->ReadKey(), byte);
  EXPECT_TRUE(session.pc->KeyBufferEmpty());
}

TEST(TerminalFrontendTest, LoneEscArrivesAfterSilence) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Type("\x1b");
  ASSERT_TRUE(session.PollUntil([&] { return !session.pc->KeyBufferEmpty(); }));
  EXPECT_EQ(session.pc->ReadKey(), 27);
  EXPECT_TRUE(session.pc->KeyBufferEmpty());
}

TEST(TerminalFrontendTest, CtrlCIsCtrlBreak) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Type("\x03");
  ASSERT_TRUE(session.PollUntil([&] { return session.pc->CtrlBreakPending(); }));
  EXPECT_TRUE(session.pc->KeyBufferEmpty());
}

TEST(TerminalFrontendTest, KeysTypedDuringADelayAreKept) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Type("x");
  session.frontend->Delay(*session.pc, 20'000);
  EXPECT_FALSE(session.pc->KeyBufferEmpty());
  EXPECT_EQ(session.pc->ReadKey(), 'x');
}

int StatusOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

// Fills what the terminal buffers of the program's output, as a terminal
// that stopped reading leaves it: the front end's next write must wait.
void FillOutput(const Pty& pty) {
  const int fd = open(ptsname(pty.master()), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string filler(4096, '.');
  // The kernel moves what it holds on towards the reader a little later,
  // which makes room again: full is when no room comes for a while.
  pollfd room{fd, POLLOUT, 0};
  do {
    while (write(fd, filler.data(), filler.size()) > 0) {
    }
  } while (poll(&room, 1, 200) > 0);
  close(fd);
}

// Keys typed while a write waits for room: Ctrl-C among them ends the run at
// the next call without the terminal reading a byte, and the terminal is
// given back all the same; other keys are kept for when it reads again.
TEST(TerminalFrontendTest, KeysTypedWhileTheTerminalReadsNothing) {
  struct Case {
    std::string typed;
    std::vector<uint8_t> keys;  // in the buffer once the terminal reads again
    int status;                 // of the call after the write; -1: none
  };
  const Case cases[] = {
      {"ab", {'a', 'b'}, -1},
      {"\x1b[Bq", {key::kExtended, scan::kDown, 'q'}, -1},
      {"a\x03", {}, kCtrlBreakStatus},
      {"\x1bP\x03", {}, kCtrlBreakStatus},
  };
  for (const Case& c : cases) {
    Pty probe;
    Session session;
    ASSERT_NE(session.frontend, nullptr) << session.error;
    session.pty.Output();
    FillOutput(session.pty);
    session.pty.Type(c.typed);
    session.pc->Text()[0] = 'Q';
    if (c.status >= 0) {
      // Nobody reads: the write can only end by giving way to Ctrl-C. A
      // guard against a hang: should it not, the terminal reads again after
      // ten seconds, and the test fails instead of waiting for ever.
      std::atomic<bool> done{false};
      std::thread guard([&] {
        for (int i = 0; i < 1000 && !done; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (!done) session.pty.Output();
      });
      session.frontend->Present(*session.pc);
      const int status = StatusOf([&] { session.frontend->PollKeys(*session.pc); });
      session.frontend->Finish(*session.pc);
      done = true;
      guard.join();
      EXPECT_EQ(status, c.status) << c.typed;
      EXPECT_TRUE(SameMode(session.pty.Mode(), probe.Mode()));
      continue;
    }
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      session.pty.Output();
    });
    session.frontend->Present(*session.pc);
    reader.join();
    std::vector<uint8_t> keys;
    ASSERT_TRUE(session.PollUntil([&] {
      while (!session.pc->KeyBufferEmpty()) keys.push_back(session.pc->ReadKey());
      return keys.size() >= c.keys.size();
    }));
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(session.pc->CtrlBreakPending());
  }
}

TEST(TerminalFrontendTest, EndingSignalEndsTheNextCallOnce) {
  struct Case {
    int signo;
    int status;
  };
  for (const Case& c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
    Pty probe;
    Session session;
    ASSERT_NE(session.frontend, nullptr) << session.error;
    raise(c.signo);
    // Even a long delay notices it at once.
    EXPECT_EQ(StatusOf([&] { session.frontend->Delay(*session.pc, 30'000'000); }), c.status);
    // Reported once: the way out may still present and poll.
    EXPECT_EQ(StatusOf([&] { session.frontend->PollKeys(*session.pc); }), -1);
    session.frontend->Finish(*session.pc);
    EXPECT_TRUE(SameMode(session.pty.Mode(), probe.Mode())) << c.signo;
  }
}

TEST(TerminalFrontendTest, SignalWakesABlockedKeyWait) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  std::atomic<bool> returned{false};
  // Another thread sends the signal while the key wait blocks; should the
  // wait not wake, a key typed later still ends it and the test fails.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(getpid(), SIGTERM);
    for (int i = 0; i < 200 && !returned; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!returned) session.pty.Type("k");
  });
  const int status = StatusOf([&] { session.frontend->WaitForKey(*session.pc); });
  returned = true;
  sender.join();
  EXPECT_EQ(status, 143);
}

TEST(TerminalFrontendTest, HangUpEndsTheRun) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  // The hang-up's own signal would end the run too; this is about the
  // terminal's end of the line going away.
  signal(SIGHUP, SIG_IGN);
  session.pty.CloseMaster();
  int status = -1;
  for (int i = 0; i < 100 && status < 0; ++i) {
    status = StatusOf([&] { session.frontend->PollKeys(*session.pc); });
  }
  EXPECT_EQ(status, 128 + SIGHUP);
  // A key wait cannot block on a terminal that is gone.
  EXPECT_EQ(StatusOf([&] { session.frontend->WaitForKey(*session.pc); }), 128 + SIGHUP);
  session.frontend->Finish(*session.pc);
  session.pc.reset();
  session.frontend.reset();
  signal(SIGHUP, SIG_DFL);
}

TEST(TerminalFrontendTest, ResizeRedrawsInFull) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->Present();
  const std::string first = session.pty.Output();
  session.pc->Present();
  EXPECT_EQ(session.pty.Output(), "");
  raise(SIGWINCH);
  session.pc->Present();
  const std::string redraw = session.pty.Output();
  EXPECT_EQ(redraw.rfind(std::string(kResetAttributes) + std::string(kClearScreen), 0), 0u);
  // Every cell again: at least as many bytes as the first frame's cells.
  EXPECT_GE(redraw.size(), static_cast<size_t>(kScreenColumns * kScreenRows));
}

TEST(TerminalFrontendTest, TooSmallWindowShowsANoticeUntilItIsLargeEnough) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->Text()[0] = 'Q';
  session.pc->Present();
  session.pty.Output();
  session.pty.Resize(60, 20);
  raise(SIGWINCH);
  session.pc->Present();
  const std::string notice = session.pty.Output();
  EXPECT_NE(notice.find("80 x 25"), std::string::npos) << notice;
  EXPECT_NE(notice.find("60 x 20"), std::string::npos) << notice;
  EXPECT_EQ(notice.find('Q'), std::string::npos);
  // The player goes on; its frames are not drawn, the notice not again.
  session.pc->Text()[2] = 'R';
  session.pc->Present();
  session.frontend->PollKeys(*session.pc);
  EXPECT_EQ(session.pty.Output(), "");
  // Large enough again: cleared and drawn whole, with what changed meanwhile.
  session.pty.Resize(81, 25);
  raise(SIGWINCH);
  session.pc->Present();
  const std::string redraw = session.pty.Output();
  EXPECT_EQ(redraw.rfind(std::string(kResetAttributes) + std::string(kClearScreen), 0), 0u);
  EXPECT_NE(redraw.find("QR"), std::string::npos);
  EXPECT_GE(redraw.size(), static_cast<size_t>(kScreenColumns * kScreenRows));
}

TEST(TerminalFrontendTest, WithoutUtf8TheNoticeAndTheWayOutAreInAscii) {
  TerminalCapabilities caps = Caps();
  caps.utf8 = false;
  Session session(caps);
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->Text()[0] = 0xC4;  // a horizontal line
  session.pc->Present();
  EXPECT_NE(session.pty.Output().find("\x1b(0q"), std::string::npos);
  // Too small: the notice's small letters must not come out as lines.
  session.pty.Resize(60, 20);
  raise(SIGWINCH);
  session.pc->Present();
  const std::string notice = session.pty.Output();
  const size_t ascii = notice.find("\x1b(B");
  ASSERT_NE(ascii, std::string::npos) << notice;
  EXPECT_LT(ascii, notice.find("80 x 25")) << notice;
  session.pty.Resize(80, 25);
  raise(SIGWINCH);
  session.pc->Present();
  EXPECT_NE(session.pty.Output().find("\x1b(0q"), std::string::npos);
  // And the way out selects ASCII again.
  session.frontend->Finish(*session.pc);
  EXPECT_NE(session.pty.Output().find("\x1b(B"), std::string::npos);
}

TEST(TerminalFrontendTest, EndingWhileTooSmallPutsThePromptBelowTheNotice) {
  Session session;
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pty.Resize(50, 12);
  raise(SIGWINCH);
  session.pc->SetCursor(40, 20);  // outside the small window
  session.pc->Present();
  session.pty.Output();
  session.frontend->Finish(*session.pc);
  EXPECT_EQ(session.pty.Output(), GiveBackSequence(11, Caps()));
}

// A window smaller than 80 x 25 is asked to grow; at the end it is asked
// for its own size back only when it did grow (in the wait, or later to the
// size asked for) and is still that size: a size its user chose stays. A
// window narrower than the picture is not shrunk under a picture left on
// the screen, whose rows a re-wrapping terminal would break in two.
TEST(TerminalFrontendTest, AWindowThatGrewIsAskedForItsSizeBack) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    int columns_later;  // 0: never resized
    int rows_later;
    bool picture_left;  // something shown at the end, row 10
    bool asked_back;
  };
  const Case cases[] = {{"GrowsLate", 80, 24, 80, 25, false, true},
                        {"UserMadeItOtherwise", 80, 24, 100, 40, false, false},
                        {"NeverGrows", 80, 24, 0, 0, false, false},
                        {"OnlyShorterWithPicture", 80, 24, 80, 25, true, true},
                        {"NarrowerWithPicture", 60, 20, 80, 25, true, false},
                        {"NarrowerCleared", 60, 20, 80, 25, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    pty.Resize(c.columns, c.rows);
    TerminalOptions options;
    options.in_fd = pty.slave();
    options.out_fd = pty.slave();
    options.capabilities = Caps();
    options.resize_wait_ns = 20'000'000;
    std::string error;
    auto frontend = OpenTerminalFrontend(options, &error);
    ASSERT_NE(frontend, nullptr) << error;
    VirtualPc pc(*frontend);
    EXPECT_EQ(pty.Output().rfind(WindowSizeRequest(std::max(c.columns, 80), 25), 0), 0u)
        << "asked first";
    if (c.columns_later != 0) {
      pty.Resize(c.columns_later, c.rows_later);
      raise(SIGWINCH);
    }
    if (c.picture_left) pc.Text()[9 * kScreenColumns * 2] = 'Q';
    pc.Present();
    frontend->Finish(pc);
    const std::string out = pty.Output();
    const std::string back = WindowSizeRequest(c.columns, c.rows);
    EXPECT_EQ(out.size() >= back.size() && out.substr(out.size() - back.size()) == back,
              c.asked_back)
        << out;
    // Nor is any other size asked for on the way out.
    EXPECT_EQ(out.find("\x1b[8;") != std::string::npos, c.asked_back) << out;
  }
}

// A terminal on the far side of the pseudo-terminal that answers the
// start-up queries as `answers` says, `delay` after it has seen them all
// (a distant link), typing `typed` first; what it read is kept in `queries`.
class Responder {
 public:
  Responder(const Pty& pty, std::string answers, std::string typed = {},
            std::chrono::milliseconds delay = {})
      : thread_([this, &pty, answers = std::move(answers), typed = std::move(typed), delay] {
          char buffer[4096];
          for (int i = 0; i < 400 && queries_.find("\x1b[c") == std::string::npos; ++i) {
            pollfd fd{pty.master(), POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0) continue;
            const ssize_t got = read(pty.master(), buffer, sizeof buffer);
            if (got > 0) queries_.append(buffer, static_cast<size_t>(got));
          }
          std::this_thread::sleep_for(delay);
          if (!typed.empty()) pty.Type(typed);
          if (!answers.empty()) pty.Type(answers);
        }) {}
  ~Responder() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& queries() {
    Join();
    return queries_;
  }

 private:
  std::string queries_;
  std::thread thread_;
};

struct ProbedSession {
  ProbedSession(const std::string& answers, const std::string& typed = {},
                std::chrono::milliseconds delay = {}) {
    Responder responder(pty, answers, typed, delay);
    TerminalOptions options;
    options.in_fd = pty.slave();
    options.out_fd = pty.slave();
    options.environment.term = "xterm-256color";
    frontend = OpenTerminalFrontend(options, &error);
    if (frontend) pc = std::make_unique<VirtualPc>(*frontend);
    queries = responder.queries();
  }
  ~ProbedSession() {
    pc.reset();
    frontend.reset();
  }

  Pty pty;
  std::string error;
  std::string queries;
  std::unique_ptr<TerminalFrontend> frontend;
  std::unique_ptr<VirtualPc> pc;
};

const std::string kEverything =
    "\x1b[?2026;2$y\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1bP>|aterm(1.0)\x1b\\\x1b[?0u"
    "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?62;22c";

TEST(TerminalFrontendTest, ProbedTerminalGetsEveryFeatureAndEveryOneUndone) {
  Pty probe;
  ProbedSession session(kEverything);
  ASSERT_NE(session.frontend, nullptr) << session.error;
  EXPECT_EQ(session.queries, ProbeQueries(ProbeEnvironment{"xterm-256color", std::nullopt, std::nullopt}));
  const std::string take_over = session.pty.Output();
  EXPECT_NE(take_over.find(std::string(kPushKittyFlags)), std::string::npos);
  // The frames: synchronized, coloured through the palette.
  session.pc->Text()[0] = 'Q';
  session.pc->Text()[1] = 0x1E;
  session.pc->Present();
  const std::string frame = session.pty.Output();
  EXPECT_EQ(frame.rfind(std::string(kBeginSynchronized), 0), 0u);
  EXPECT_EQ(frame.substr(frame.size() - kEndSynchronized.size()), kEndSynchronized);
  EXPECT_NE(frame.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos);
  EXPECT_NE(frame.find("93;44mQ"), std::string::npos);
  EXPECT_EQ(frame.find("38;2;"), std::string::npos);
  // Esc comes as CSI 27 u and needs no silence after it.
  session.pty.Type("\x1b[27u");
  EXPECT_EQ(session.pc->ReadKey(), 27);
  session.frontend->Finish(*session.pc);
  const std::string end = session.pty.Output();
  // The last picture in direct colours, then every mode undone.
  EXPECT_NE(end.find("38;2;255;255;85;48;2;0;0;170mQ"), std::string::npos) << end;
  TerminalCapabilities all;
  all.colour_mode = ColourMode::kTerminalPalette;
  all.direct_colour_mode = ColourMode::kTrueColour;
  all.palette = PaletteControl::kOsc4;
  all.synchronized_output = true;
  all.kitty_keyboard = true;
  // Entry 1 is set back to the colour the terminal reported for it; the
  // others, which it did not report, are reset one by one.
  all.reported_palette[1] = "rgb:cdcd/0000/0000";
  const std::string give_back = GiveBackSequence(1, all);
  EXPECT_NE(give_back.find("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]104;2\x1b\\"), std::string::npos);
  ASSERT_GE(end.size(), give_back.size());
  EXPECT_EQ(end.substr(end.size() - give_back.size()), give_back);
  EXPECT_TRUE(SameMode(session.pty.Mode(), probe.Mode()));
}

// Over a link of 150 ms each way the answers come 300 ms and more after
// the queries: they are waited for, since the device-attributes reply is
// still to come, and the run gets the palette path and its keys.
TEST(TerminalFrontendTest, AnswersFromADistantTerminalAreWaitedFor) {
  ProbedSession session(kEverything, "x", std::chrono::milliseconds(600));
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->Text()[0] = 'Q';
  session.pc->Text()[1] = 0x1E;
  EXPECT_EQ(session.pc->ReadKey(), 'x');
  const std::string frame = session.pty.Output();
  EXPECT_NE(frame.find(std::string(kBeginSynchronized) + "\x1b]4;"), std::string::npos) << frame;
  EXPECT_NE(frame.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos) << frame;
  EXPECT_NE(frame.find("93;44mQ"), std::string::npos) << frame;
}

// A terminal whose answers all come after the wait was given up: none of
// them is a key, and none changes how the run draws.
TEST(TerminalFrontendTest, AnswersAfterTheWaitWasGivenUpAreNoKeys) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalOptions options;
  options.in_fd = pty.slave();
  options.out_fd = pty.slave();
  options.environment.term = "xterm-256color";
  options.probe_timeout_ns = 1'000'000;
  std::string error;
  auto frontend = OpenTerminalFrontend(options, &error);
  ASSERT_NE(frontend, nullptr) << error;
  VirtualPc pc(*frontend);
  pty.Output();
  pty.Type(kEverything + "k");
  frontend->Delay(pc, 50'000);
  frontend->PollKeys(pc);
  ASSERT_FALSE(pc.KeyBufferEmpty()) << "the key typed after the answers is lost";
  EXPECT_EQ(pc.ReadKey(), 'k');
  EXPECT_TRUE(pc.KeyBufferEmpty());
  pc.Text()[0] = 'Q';
  pc.Text()[1] = 0x1E;
  pc.Present();
  const std::string frame = pty.Output();
  EXPECT_NE(frame.find("38;5;227"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("\x1b]4;"), std::string::npos);
}

TEST(TerminalFrontendTest, SilentTerminalStillStartsWithTheFallback) {
  // Nothing answers, not even DA1: the wait is bounded, then 256 colours,
  // no synchronized output, the palette left alone.
  ProbedSession session("");
  ASSERT_NE(session.frontend, nullptr) << session.error;
  session.pc->Text()[0] = 'Q';
  session.pc->Text()[1] = 0x1E;
  session.pc->Present();
  const std::string frame = session.pty.Output();
  EXPECT_NE(frame.find("38;5;227"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("\x1b]"), std::string::npos);
  EXPECT_EQ(frame.find(std::string(kBeginSynchronized)), std::string::npos);
  session.frontend->Finish(*session.pc);
  const std::string end = session.pty.Output();
  EXPECT_EQ(end.find("\x1b]104"), std::string::npos);
  EXPECT_EQ(end.find(std::string(kPopKittyFlags)), std::string::npos);
}

TEST(TerminalFrontendTest, KeysTypedDuringTheProbeArriveAndLateRepliesAreNoKeys) {
  // Keys before the answers; an answer after DA1 (from a slow multiplexer).
  ProbedSession session("\x1b[?62c\x1b]4;1;rgb:aa/00/00\x1b\\\x1bP>|late\x1b\\", "ab\x1b[B");
  ASSERT_NE(session.frontend, nullptr) << session.error;
  const uint8_t want[] = {'a', 'b', 0, scan::kDown};
  for (const uint8_t byte : want) EXPECT_EQ(session.pc->ReadKey(), byte);
  // Whatever is still to come is read and decoded while the player waits.
  session.frontend->Delay(*session.pc, 50'000);
  session.frontend->PollKeys(*session.pc);
  EXPECT_TRUE(session.pc->KeyBufferEmpty());
  // The late palette answer did not switch the palette path on.
  session.pc->Present();
  EXPECT_EQ(session.pty.Output().find("\x1b]4;"), std::string::npos);
}

// Calls itself until the stack runs out: a crash with no room left on the
// thread's own stack, as a parser's recursion on hostile input ends.
[[gnu::noinline]] int Overflow(const volatile bool* stop) {
  volatile char room[1024];
  room[0] = 1;
  if (*stop) return room[0];
  return Overflow(stop) + room[0];
}

// When the ordinary way out cannot be taken, the signal handler itself gives
// the terminal its mode back before the process dies.
TEST(TerminalFrontendTest, SecondSignalOrCrashStillGivesTheModeBack) {
  struct Case {
    const char* name;
    int signo;
    bool twice;
    bool overflow = false;  // the signal comes from a stack overflow
  };
  const Case cases[] = {{"second SIGTERM", SIGTERM, true},
                        {"second SIGINT", SIGINT, true},
                        {"SIGSEGV", SIGSEGV, false},
                        {"SIGABRT", SIGABRT, false},
                        {"stack overflow", SIGSEGV, false, true}};
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.Mode();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalOptions options;
      options.in_fd = pty.slave();
      options.out_fd = pty.slave();
      // Nothing answers the start-up queries here: no need to wait for it.
      options.probe_timeout_ns = 50'000'000;
      std::string error;
      auto frontend = OpenTerminalFrontend(options, &error);
      if (!frontend) _exit(98);
      if (c.overflow) {
        const volatile bool stop = false;
        Overflow(&stop);
      }
      if (c.twice) raise(c.signo);
      raise(c.signo);
      _exit(99);  // not reached when the signal ends the process
    }
    int status = 0;
    pid_t done = 0;
    // A hang guard, long enough for a machine under load.
    for (int i = 0; i < 2000 && done == 0; ++i) {
      done = waitpid(child, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << c.name << ": still running";
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo)
        << c.name << ": status " << status;
    EXPECT_TRUE(SameMode(pty.Mode(), before)) << c.name;
    EXPECT_NE(pty.Output().find(std::string(kShowCursor)), std::string::npos) << c.name;
  }
}

// The handlers' stack is the thread's only while a watch lives; the one
// found before (here: none, then one of the test's own) is put back.
TEST(TerminalFrontendTest, SignalStackIsPutBackAsItWas) {
  stack_t original{};
  ASSERT_EQ(sigaltstack(nullptr, &original), 0);
  std::vector<std::byte> own(64 * 1024);
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  stack_t given{};
  given.ss_sp = own.data();
  given.ss_size = own.size();
  for (const stack_t* before : {&none, &given}) {
    ASSERT_EQ(sigaltstack(before, nullptr), 0);
    {
      SignalStack stack;
      ASSERT_TRUE(stack.active());
      stack_t during{};
      ASSERT_EQ(sigaltstack(nullptr, &during), 0);
      EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
      EXPECT_NE(during.ss_sp, own.data());
    }
    stack_t after{};
    ASSERT_EQ(sigaltstack(nullptr, &after), 0);
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before->ss_flags & SS_DISABLE);
    if ((before->ss_flags & SS_DISABLE) == 0) {
      EXPECT_EQ(after.ss_sp, own.data());
      EXPECT_EQ(after.ss_size, own.size());
    }
  }
  original.ss_flags &= ~SS_ONSTACK;
  ASSERT_EQ(sigaltstack(&original, nullptr), 0);
}

}  // namespace
}  // namespace cellshow::terminal
