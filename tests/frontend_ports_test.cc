// Each front end's port under the front-end core, through one table: keys
// as that front end receives them (a terminal's bytes on a pseudo-terminal,
// key bytes from the window's display thread on its link, packed keys from
// the page) arrive in the PC's buffer in order and one key at a time; a
// key ends a player's idle sleep; Ctrl-C is Ctrl-Break; a change on the
// screen is shown at the next wait. Every wait here is bounded by the keys
// the test sends, so a fault fails the test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <span>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/open_terminal.h"
#include "frontends/web/browser_keys.h"
#include "frontends/web/page_port.h"
#include "frontends/window/window_port.h"
#include "platform/host_time.h"
#include "platform/virtual_pc.h"
#include "tests/support/core_frontend.h"

namespace cellshow {
namespace {

// A key of the table: as a terminal sends it, and as the PC gets it.
struct TableKey {
  std::string terminal;
  PcKeyBytes pc;
};

const std::vector<TableKey>& TypedAhead() {
  static const std::vector<TableKey> keys = {
      {"a", PcKeyBytes::Character('a')},
      {"\x1b[A", PcKeyBytes::Extended(0x48)},
      {"\x01", PcKeyBytes::Character(0x01)},
      {"\x1b[1;5B", PcKeyBytes::Extended(0x91)},
      {"\r", PcKeyBytes::Character(0x0D)},
  };
  return keys;
}

class Rig {
 public:
  virtual ~Rig() = default;
  virtual Frontend& frontend() = 0;
  // Sends `key` as this front end receives it.
  virtual void Type(const TableKey& key) = 0;
  // Whether anything new was shown since the last call.
  virtual bool ShowedSomething() = 0;
};

// The terminal front end on a pseudo-terminal; what it writes is read all
// the while, so that its writes never wait for room.
class TerminalRig final : public Rig {
 public:
  TerminalRig() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ioctl(master_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] { Read(); });
    terminal::TerminalOptions options;
    options.in_fd = slave_;
    options.out_fd = slave_;
    options.capabilities = terminal::TerminalCapabilities{};
    std::string error;
    frontend_ = terminal::OpenTerminalFrontend(options, &error);
    EXPECT_NE(frontend_, nullptr) << error;
    ShowedSomething();  // the take-over
  }
  ~TerminalRig() override {
    frontend_.reset();
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    reader_.join();
    close(slave_);
    close(master_);
  }
  Frontend& frontend() override { return *frontend_; }
  void Type(const TableKey& key) override {
    ASSERT_EQ(write(master_, key.terminal.data(), key.terminal.size()),
              static_cast<ssize_t>(key.terminal.size()));
  }
  bool ShowedSomething() override {
    // What was written by now has reached the master within a moment.
    for (int i = 0; i < 50; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (!output_.empty()) {
          output_.clear();
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0 || (fd.revents & POLLIN) == 0) continue;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<size_t>(got));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::mutex mutex_;
  std::string output_;
  bool stop_ = false;
  std::thread reader_;
  std::unique_ptr<TerminalFrontend> frontend_;
};

// The window's port on a link, the test standing in for the display
// thread: keys are put on the link as the display puts them.
class WindowRig final : public Rig {
 public:
  WindowRig() : port_(link_, nullptr), frontend_(port_, WaitPolicy{}) {}
  Frontend& frontend() override { return frontend_; }
  void Type(const TableKey& key) override {
    std::lock_guard lock(link_.mutex);
    if (key.pc.ctrl_break) link_.ctrl_break = true;
    link_.keys.insert(link_.keys.end(), key.pc.bytes.begin(), key.pc.bytes.begin() + key.pc.count);
    link_.changed.notify_all();
  }
  bool ShowedSomething() override {
    std::lock_guard lock(link_.mutex);
    const bool changed = link_.state_serial != seen_serial_;
    seen_serial_ = link_.state_serial;
    return changed;
  }

 private:
  window::WindowLink link_;
  window::WindowPort port_;
  testing_support::CoreFrontend frontend_;
  uint64_t seen_serial_ = 0;
};

// The page's port on a host of the test's: keys packed as the page's
// script keeps them, waits on the host's clock.
class FakePage final : public web::PageHost {
 public:
  // On a virtual clock the page's sleeps and waits only move its time on,
  // so that what happens when is exact however slow the machine is.
  explicit FakePage(bool virtual_clock = false) : virtual_clock_(virtual_clock) {}

  void Draw(const pixels::Picture& /*picture*/, std::span<const pixels::CellBlock> blocks,
            uint32_t /*frame*/) override {
    std::lock_guard lock(mutex_);
    if (!blocks.empty()) ++draws_;
    if (draws_ == 1 && first_draw_ns_ == 0) first_draw_ns_ = NowNs();
    last_blocks_.assign(blocks.begin(), blocks.end());
  }
  uint32_t TakeKey() override {
    std::lock_guard lock(mutex_);
    if (keys_.empty()) return 0;
    const uint32_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void WaitForKey(std::optional<uint64_t> timeout_ns) override {
    std::unique_lock lock(mutex_);
    if (virtual_clock_) {
      if (keys_.empty() && timeout_ns) virtual_now_ns_ += *timeout_ns;
      return;
    }
    if (timeout_ns) {
      changed_.wait_for(lock, std::chrono::nanoseconds(*timeout_ns), [&] { return !keys_.empty(); });
    } else {
      changed_.wait(lock, [&] { return !keys_.empty(); });
    }
  }
  void Sleep(uint64_t ns) override {
    if (virtual_clock_) {
      virtual_now_ns_ += ns;
      return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
  uint64_t NowNs() override { return virtual_clock_ ? virtual_now_ns_.load() : MonotonicNowNs(); }
  void Text(const web::ScreenText& text) override {
    std::lock_guard lock(mutex_);
    first_row_ = text.rows[0];
  }

  void Press(uint32_t packed) {
    std::lock_guard lock(mutex_);
    keys_.push_back(packed);
    changed_.notify_all();
  }
  int TakeDraws() {
    std::lock_guard lock(mutex_);
    const int draws = draws_;
    draws_ = 0;
    return draws;
  }
  std::string FirstRow() {
    std::lock_guard lock(mutex_);
    return first_row_;
  }
  // When the first picture was drawn (0: not yet).
  uint64_t FirstDrawNs() {
    std::lock_guard lock(mutex_);
    return first_draw_ns_;
  }
  std::vector<pixels::CellBlock> LastBlocks() {
    std::lock_guard lock(mutex_);
    return last_blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint32_t> keys_;
  int draws_ = 0;
  uint64_t first_draw_ns_ = 0;
  std::vector<pixels::CellBlock> last_blocks_;
  std::string first_row_;
  const bool virtual_clock_;
  std::atomic<uint64_t> virtual_now_ns_{1};
};

class PageRig final : public Rig {
 public:
  PageRig() : port_(page_), frontend_(port_, web::PageWaitPolicy()) {}
  Frontend& frontend() override { return frontend_; }
  void Type(const TableKey& key) override { page_.Press(web::PackKeyBytes(key.pc)); }
  bool ShowedSomething() override { return page_.TakeDraws() > 0; }

 private:
  FakePage page_;
  web::PagePort port_;
  testing_support::CoreFrontend frontend_;
};

// What the page shows, its screen-reader copy reads too, from the same frame.
TEST(PagePortTest, TheScreensTextReachesThePageWithItsPicture) {
  FakePage page;
  web::PagePort port(page);
  testing_support::CoreFrontend frontend(port, web::PageWaitPolicy());
  VirtualPc pc(frontend);
  const std::string_view hello = "Hello";
  for (size_t i = 0; i < hello.size(); ++i) {
    pc.Text()[static_cast<size_t>(PcState::Offset(static_cast<int>(i) + 1, 1))] =
        static_cast<uint8_t>(hello[i]);
  }
  pc.WaitRetrace();
  EXPECT_GT(page.TakeDraws(), 0);
  EXPECT_EQ(page.FirstRow(), "Hello");
}

// The first picture goes up when the first retrace wait starts, not a frame
// later when it ends; the wait itself lasts as long as ever.
TEST(PagePortTest, TheFirstPictureIsShownWhenTheFirstRetraceWaitStarts) {
  FakePage page(/*virtual_clock=*/true);
  web::PagePort port(page);
  testing_support::CoreFrontend frontend(port, web::PageWaitPolicy());
  VirtualPc pc(frontend);
  pc.Text()[0] = 'A';
  const uint64_t start_ns = page.NowNs();
  pc.WaitRetrace();
  const uint64_t end_ns = page.NowNs();
  ASSERT_EQ(page.TakeDraws(), 1);
  // The clock starts with the core: its first retrace is a frame away.
  EXPECT_GE(end_ns - start_ns, 10'000'000U);
  EXPECT_GE(end_ns - page.FirstDrawNs(), 10'000'000U);
}

// A blink phase hands the page the blinking cells alone, not their rows, and
// nothing is drawn before it while the player waits.
TEST(PagePortTest, ABlinkPhaseDrawsOnlyTheBlinkingCells) {
  FakePage page;
  web::PagePort port(page);
  testing_support::CoreFrontend frontend(port, web::PageWaitPolicy());
  VirtualPc pc(frontend);
  pc.SetCursorShape(0x2607);  // no cursor
  for (const int column : {5, 60}) {
    const auto offset = static_cast<size_t>(PcState::Offset(column, 3));
    pc.Text()[offset] = '*';
    pc.Text()[offset + 1] = 0x8E;  // blinking yellow
  }
  pc.WaitRetrace();
  ASSERT_EQ(page.TakeDraws(), 1);
  EXPECT_EQ(page.LastBlocks(), (std::vector<pixels::CellBlock>{{0, 80, 0, 25}}));
  // Waiting for a key with none coming: the player sleeps until the phase
  // turns (228 ms), then draws the two cells.
  const uint64_t start_ns = MonotonicNowNs();
  for (int polls = 0; polls < 10 && page.TakeDraws() == 0; ++polls) ASSERT_FALSE(pc.KeyWaiting());
  EXPECT_GT(MonotonicNowNs() - start_ns, 150'000'000U);
  EXPECT_EQ(page.LastBlocks(), (std::vector<pixels::CellBlock>{{4, 5, 2, 3}, {59, 60, 2, 3}}));
}

struct RigKind {
  const char* name;
  std::function<std::unique_ptr<Rig>()> make;
};

class FrontendPortTest : public testing::TestWithParam<RigKind> {
 protected:
  FrontendPortTest() : rig_(GetParam().make()), pc_(rig_->frontend()) {}

  // Key tests until a key is there, at most about two seconds' worth.
  bool PollUntilKey() {
    for (int i = 0; i < 2000; ++i) {
      if (pc_.KeyWaiting()) return true;
      pc_.WaitMicroseconds(1000);
    }
    return false;
  }

  std::unique_ptr<Rig> rig_;
  VirtualPc pc_;
};

TEST_P(FrontendPortTest, KeysTypedAheadArriveInOrderOneAtATime) {
  for (const TableKey& key : TypedAhead()) rig_->Type(key);
  std::vector<uint8_t> want;
  for (const TableKey& key : TypedAhead()) {
    want.insert(want.end(), key.pc.bytes.begin(), key.pc.bytes.begin() + key.pc.count);
  }
  std::vector<uint8_t> got;
  ASSERT_TRUE(PollUntilKey());
  while (got.size() < want.size() && PollUntilKey()) {
    got.push_back(pc_.ReadKey());
    // A key's bytes come together; the next key only once it is read.
    if (got.back() != 0 && got.size() < want.size()) {
      EXPECT_TRUE(pc_.KeyBufferEmpty());
    }
  }
  EXPECT_EQ(got, want);
}

TEST_P(FrontendPortTest, AKeyEndsAnIdleSleep) {
  // Two key tests with nothing between: the second sleeps until the key
  // that another thread types a little later.
  pc_.WaitRetrace();
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rig_->Type(TypedAhead()[0]);
  });
  bool found = pc_.KeyWaiting();
  for (int i = 0; i < 100 && !found; ++i) found = pc_.KeyWaiting();
  typist.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(pc_.ReadKey(), 'a');
}

TEST_P(FrontendPortTest, AKeyWaitEndsWithTheKeyAndCtrlCIsCtrlBreak) {
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rig_->Type({"\x1b[15~", PcKeyBytes::Extended(0x3F)});
  });
  const uint8_t first = pc_.ReadKey();
  const uint8_t second = pc_.ReadKey();
  typist.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0x3F);
  rig_->Type({"\x03", PcKeyBytes::CtrlBreak()});
  ASSERT_TRUE(PollUntilKey());
  EXPECT_TRUE(pc_.CtrlBreakPending());
  EXPECT_TRUE(pc_.KeyBufferEmpty());
}

TEST_P(FrontendPortTest, AChangeIsShownAtTheNextWaitAndOnlyThen) {
  // No cursor, so that nothing on the screen turns by itself.
  pc_.SetCursorShape(0x2000);
  pc_.WaitRetrace();
  rig_->ShowedSomething();
  pc_.WaitRetrace();
  EXPECT_FALSE(rig_->ShowedSomething());  // nothing changed
  pc_.Text()[0] = 'Z';
  pc_.Text()[1] = 0x1E;
  EXPECT_FALSE(rig_->ShowedSomething());  // not before a wait
  pc_.WaitRetrace();
  EXPECT_TRUE(rig_->ShowedSomething());
  pc_.Text()[2] = 'Y';
  pc_.WaitMicroseconds(100);
  EXPECT_TRUE(rig_->ShowedSomething());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, FrontendPortTest,
    testing::Values(RigKind{"Terminal", [] { return std::unique_ptr<Rig>(new TerminalRig); }},
                    RigKind{"Window", [] { return std::unique_ptr<Rig>(new WindowRig); }},
                    RigKind{"Page", [] { return std::unique_ptr<Rig>(new PageRig); }}),
    [](const testing::TestParamInfo<RigKind>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace cellshow
