// The one sequence every program entry plays through: each way a run can end
// becomes a status, the text due on standard output and, for a fault of the
// program itself, its words for standard error; the front end is finished in
// every case.

#include "navigation/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/keys.h"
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

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

Outcome Ended(int status, std::string_view stdout_text, std::string failure,
              std::string report_text = {}, bool picture_shown = true) {
  Outcome outcome;
  outcome.status = status;
  outcome.stdout_text = StopLine(stdout_text);
  outcome.failure = std::move(failure);
  outcome.report_text = std::move(report_text);
  outcome.picture_shown = picture_shown;
  return outcome;
}

TEST(ReportOutcome, PrintsTheFailureTheUnseenReportAndTheLineAndGivesTheStatus) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(ReportOutcome(Ended(kInternalFailureStatus, "", "it broke"), "cellshow play", out, err),
            kInternalFailureStatus);
  EXPECT_EQ(ReportOutcome(Ended(100, "Runtime error 100 at 0000:0001.\r\n", ""), "x", out, err),
            100);
  EXPECT_EQ(ReportOutcome(Ended(0, "", ""), "x", out, err), 0);
  // A report is printed only when the screen could not show it.
  EXPECT_EQ(ReportOutcome(Ended(5, "", "", "(5) - File access denied!"), "x", out, err), 5);
  EXPECT_EQ(ReportOutcome(Ended(2, "", "", "(2) - File not found!", false), "x", out, err), 2);
  EXPECT_EQ(Contents(out), "Runtime error 100 at 0000:0001.\r\n");
  EXPECT_EQ(Contents(err), "cellshow play: it broke\n(2) - File not found!\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace cellshow
