// The terminal closed under the player — the window shut, the connection
// dropped — at a menu, in a page, during a scroll-in and during a fade. As the
// controlling terminal its loss brings a hangup signal; as a terminal that
// is only the player's standard input and output, nothing but failing reads
// and writes. Either way the player ends promptly on its own, does not spin
// on the dead terminal, and leaves no process behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct Attachment {
  const char* name;
  bool controlling;
};
// Names the case in test listings.
void PrintTo(const Attachment& a, std::ostream* out) { *out << a.name; }

const Attachment kAttachments[] = {{"Controlling", true}, {"StandardStreamsOnly", false}};

// How long a player that has not ended is watched, to tell a hang from a spin.
constexpr milliseconds kWatch{1500};

class TerminalLossTest : public ::testing::TestWithParam<std::tuple<Attachment, Place>> {};

TEST_P(TerminalLossTest, EndsOnItsOwnWithoutSpinning) {
  const auto& [attachment, place] = GetParam();
  ShowDir show(InterruptShow());
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.controlling_terminal = attachment.controlling;
  PtySession session(options);
  ASSERT_TRUE(place.reach(session));
  ASSERT_EQ(ControllingTerminal(session.pid()).value_or(-1) != 0, attachment.controlling);

  const auto closed_at = Clock::now();
  const auto cpu_at_close = CpuTime(session.pid());
  session.CloseTerminal();
  std::optional<std::chrono::nanoseconds> cpu_last;
  while (!session.HasEnded() && Clock::now() - closed_at < kWatch) {
    if (const auto cpu = CpuTime(session.pid())) cpu_last = cpu;
    std::this_thread::sleep_for(milliseconds(5));
  }
  if (!session.HasEnded()) {
    const auto watched = Clock::now() - closed_at;
    const double share = cpu_at_close && cpu_last
                             ? static_cast<double>((*cpu_last - *cpu_at_close).count()) /
                                   static_cast<double>(std::chrono::nanoseconds(watched).count())
                             : -1;
    ADD_FAILURE() << "still running " << kWatch.count() << " ms after its terminal closed, using "
                  << share * 100 << "% of a processor";
    session.WaitExit(milliseconds(0));  // kills it
    return;
  }
  const ExitResult result = session.WaitExit();
  const long long took_ms = MillisecondsSince(closed_at, result);
  ReportFigure(std::string("TerminalLoss_") + attachment.name + "_" + place.name + "_end_ms",
               std::to_string(took_ms));
  EXPECT_LE(took_ms, kPromptly.count());
  // A lost terminal is a hangup, whether or not a signal said so; it is not
  // a normal end.
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 128 + SIGHUP) << result.Describe();
  EXPECT_TRUE(NothingLeftBehind(session.pid()));
}

INSTANTIATE_TEST_SUITE_P(Closes, TerminalLossTest,
                         ::testing::Combine(::testing::ValuesIn(kAttachments),
                                            ::testing::ValuesIn(Places())),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "At" +
                                  std::get<1>(test.param).name;
                         });

}  // namespace
}  // namespace cellshow::e2e
