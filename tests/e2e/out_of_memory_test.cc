// A presentation that does not fit in the memory there is: the largest the
// format allows (255 menus of 255 items), loaded while allocations fail.
// The player stops with "Runtime error 203 at XXXX:YYYY." and status 203,
// and gives the terminal back, asking for no memory on the way: first with
// an allocator that fails everything once a budget is spent, then under a
// real address-space limit.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <regex>
#include <string>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/interrupt_fixture.h"

namespace cellshow::e2e {
namespace {

constexpr std::string_view kFailingAllocator = CELLSHOW_FAILING_ALLOCATOR;
// The player linked with the shared C library: the one that ships is
// static, and a preloaded allocator does not reach into it.
constexpr std::string_view kSharedPlayer = CELLSHOW_SHARED_PLAYER;
// The menus and items take some 13 MB; loading runs out a third of the way.
constexpr const char* kBudgetBytes = "4000000";

std::vector<uint8_t> LargestShow() {
  DataFileBuilder b;
  for (int m = 1; m <= 255; ++m) {
    MenuRecord menu;
    menu.SetNumber(static_cast<uint8_t>(m));
    menu.SetParent(1);
    const int number = b.AddMenu(menu);
    for (int i = 0; i < 255; ++i) b.AddItem(number, ItemRecord{});
  }
  return b.Build();
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// The player has ended with the heap overflow's line and status, and the
// terminal is back as it was.
void ExpectHeapOverflowStop(PtySession& session) {
  const ExitResult result = session.WaitExit(milliseconds(20000));
  ASSERT_TRUE(result.ended) << result.Describe();
  EXPECT_TRUE(result.exited) << result.Describe() << "\n" << session.screen().Dump();
  EXPECT_EQ(result.status, 203) << result.Describe();
  // The terminal has its own output mode again: the line feed may come as
  // CR LF.
  const std::regex line(R"(Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\r?\n$)");
  EXPECT_TRUE(std::regex_search(session.raw(), line)) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find("Runtime error 203 at ")) << session.screen().Dump();
  EXPECT_EQ(session.raw().find("bad_alloc"), std::string::npos);
  EXPECT_TRUE(TerminalRestored(session));
}

TEST(OutOfMemoryTest, EveryAllocationFailingFromSomePointOn) {
  if (kFailingAllocator.empty() || kSharedPlayer.empty() || Sanitized()) {
    GTEST_SKIP() << "the sanitizers bring their own allocator";
  }
  ShowDir show(LargestShow());
  show.program = BindPlayer(show.dir.path(), "SHOW.DAT", std::string(kSharedPlayer));
  PtyOptions options = show.Options(/*truecolor=*/true);
  options.env.push_back("LD_PRELOAD=" + std::string(kFailingAllocator));
  options.env.push_back(std::string("CELLSHOW_TEST_ALLOCATION_BUDGET=") + kBudgetBytes);
  PtySession session(options);
  ExpectHeapOverflowStop(session);
}

// What a small presentation's player holds of address space, waiting at
// its menu.
std::optional<unsigned long> AddressSpaceAtMenu() {
  ShowDir show(InterruptShow());
  PtySession session(show.Options(/*truecolor=*/true));
  if (!session.WaitForText(">Open page<")) return std::nullopt;
  std::ifstream status("/proc/" + std::to_string(session.pid()) + "/status");
  for (std::string field; status >> field;) {
    if (field == "VmSize:") {
      unsigned long kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return std::nullopt;
}

TEST(OutOfMemoryTest, UnderAnAddressSpaceLimit) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  const auto at_menu = AddressSpaceAtMenu();
  ASSERT_TRUE(at_menu) << "could not read the player's address space";
  ShowDir show(LargestShow());
  PtyOptions options = show.Options(/*truecolor=*/true);
  // Room for the player itself and a few megabytes: not for 13 MB of menus.
  options.limits.push_back({RLIMIT_AS, *at_menu + 4 * 1024 * 1024});
  PtySession session(options);
  ExpectHeapOverflowStop(session);
}

}  // namespace
}  // namespace cellshow::e2e
