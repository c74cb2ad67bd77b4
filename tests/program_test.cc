// The one sequence every program entry plays through: each way a run can end
// becomes a status, the text due on standard output and, for a fault of the
// program itself, its words for standard error; the front end is finished in
// every case.

#include "navigation/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>

#include "platform/keys.h"
#include "platform/screen_device.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

TEST(PlayInFrontend, TurnsEveryEndIntoAnOutcomeAndFinishesTheFrontEnd) {
  struct Case {
    const char* name;
    std::string keys;
    bool set_up_throws;
    int status;
    const char* stdout_start;
    const char* failure;
  };
  const Case cases[] = {
      {"NormalEnd", "\x1b", false, 0, "", ""},
      // B exports the page; its short read is the platform's fatal stop.
      {"FatalStop", "B", false, 100, "Runtime error 100 at ", ""},
      {"FaultOfTheProgram", "", false, kInternalFailureStatus, "",
       "key script ran dry while the player waits for a key"},
      {"FaultWhileSettingUp", "", true, kInternalFailureStatus, "", "no such player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(testing::ShowWithAPagePastTheEnd());
    h.frontend.Keys(c.keys);
    const Outcome outcome = PlayInFrontend(h.frontend, [&](Player& player) {
      if (c.set_up_throws) throw std::invalid_argument("no such player");
      player.program_path = h.player.program_path;
    });
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.stdout_text.view().rfind(c.stdout_start, 0), 0u) << outcome.stdout_text;
    EXPECT_EQ(outcome.stdout_text.empty(), std::string(c.stdout_start).empty());
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(h.frontend.finishes(), 1u);
  }
}

// What the screen kept is asked of the front end with the report's row; a
// row not known is taken as the top one, the first a terminal gives up.
TEST(NoteWhatTheScreenKept, AsksForTheReportsRowAndTakesTheDevice) {
  // Only what was last shown is asked; nothing plays on it.
  class TopRowLost final : public Frontend {
   public:
    void PollKeys(VirtualPc&) override {}
    void WaitForKey(VirtualPc&) override {}
    void WaitRetrace(VirtualPc&) override {}
    void Delay(VirtualPc&, uint32_t) override {}
    void ReleaseTimeSlice(VirtualPc&) override {}
    uint64_t TimeOfDayMicroseconds() override { return 0; }
    void Present(const VirtualPc&) override {}
    bool RowKept(int row) const override { return row > 1; }
    std::optional<ScreenDevice> ShownOn() const override { return ScreenDevice{1, 2, 3}; }
  };
  const TopRowLost frontend;
  for (const auto& [row, kept] : {std::pair{0, false}, {1, false}, {2, true}, {25, true}}) {
    SCOPED_TRACE(row);
    Outcome outcome;
    outcome.report_row = row;
    NoteWhatTheScreenKept(outcome, frontend);
    EXPECT_EQ(outcome.report_on_screen, kept);
    ASSERT_TRUE(outcome.screen);
    EXPECT_EQ(outcome.screen->special, 3u);
  }
}

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

Outcome Ended(int status, std::string_view stdout_text, std::string failure,
              std::string report_text = {}, bool report_on_screen = true,
              std::optional<ScreenDevice> screen = {}) {
  Outcome outcome;
  outcome.status = status;
  outcome.stdout_text = StopLine(stdout_text);
  outcome.failure = std::move(failure);
  outcome.report_text = std::move(report_text);
  outcome.report_on_screen = report_on_screen;
  outcome.screen = screen;
  return outcome;
}

TEST(ReportOutcome, PrintsTheFailureTheUnseenReportAndTheLineAndGivesTheStatus) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  const auto err_device = DeviceOf(fileno(err));
  ASSERT_TRUE(err_device);
  EXPECT_EQ(ReportOutcome(Ended(kInternalFailureStatus, "", "it broke"), "cellshow play", out, err),
            kInternalFailureStatus);
  EXPECT_EQ(ReportOutcome(Ended(100, "Runtime error 100 at 0000:0001.\r\n", ""), "x", out, err),
            100);
  EXPECT_EQ(ReportOutcome(Ended(0, "", ""), "x", out, err), 0);
  // A report is left out only where standard error is the screen that
  // still shows it.
  EXPECT_EQ(ReportOutcome(Ended(5, "", "", "(5) - File access denied!", true, err_device), "x",
                          out, err),
            5);
  EXPECT_EQ(ReportOutcome(Ended(2, "", "", "(2) - File not found!", false, err_device), "x", out,
                          err),
            2);
  EXPECT_EQ(Contents(out), "Runtime error 100 at 0000:0001.\r\n");
  EXPECT_EQ(Contents(err), "cellshow play: it broke\n(2) - File not found!\n");
  std::fclose(out);
  std::fclose(err);
}

// Standard error that is not the screen the report is on (a log file, a
// pipe, a window's unknown watcher) gets the report's words whether or not
// the screen kept it.
TEST(ReportOutcome, WritesTheReportWhereverStandardErrorIsNotTheScreenThatShowsIt) {
  struct Case {
    const char* name;
    bool report_on_screen;
    bool has_screen;
    bool err_is_screen;
    bool written;
  };
  const Case cases[] = {
      {"OnTheScreenThatIsStandardError", true, true, true, false},
      {"OnTheScreenStandardErrorIsAFile", true, true, false, true},
      {"ScrolledAwayFromTheScreenThatIsStandardError", false, true, true, true},
      {"NoScreenAFileDescriptorReaches", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = std::tmpfile();
    std::FILE* screen_file = std::tmpfile();
    std::FILE* log = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(screen_file, nullptr);
    ASSERT_NE(log, nullptr);
    const auto screen = DeviceOf(fileno(screen_file));
    ASSERT_TRUE(screen);
    std::FILE* err = c.err_is_screen ? screen_file : log;
    EXPECT_EQ(ReportOutcome(Ended(3, "", "", "(3) - Path not found!", c.report_on_screen,
                                  c.has_screen ? screen : std::nullopt),
                            "x", out, err),
              3);
    EXPECT_EQ(Contents(err), c.written ? "(3) - Path not found!\n" : "");
    EXPECT_EQ(Contents(out), "");
    std::fclose(out);
    std::fclose(screen_file);
    std::fclose(log);
  }
}

}  // namespace
}  // namespace cellshow
