// The key wait's idle release: one release per poll that finds no key while
// IdleRelease is on, none while it is off, and a toggle that counts from the
// very next poll.

#include "navigation/key_wait.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "authoring/datafile/data_file_builder.h"
#include "platform/keys.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

// One top menu: item 1 toggles IdleRelease, item 2 quits.
std::vector<uint8_t> ToggleMenu(uint8_t idle_release) {
  DataFileBuilder b;
  b.config().SetIdleRelease(idle_release);
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord toggle;
  toggle.SetAction(ItemAction::kToggleIdle);
  b.AddItem(menu, toggle);
  ItemRecord quit;
  quit.SetAction(ItemAction::kQuit);
  b.AddItem(menu, quit);
  return b.Build();
}

// How the polls went while the script's key number `key` (0-based) was
// awaited: releases, key tests that found nothing and were not followed at
// once by a release, and releases that followed no key test.
struct Polls {
  size_t releases = 0;
  size_t unreleased = 0;
  size_t stray_releases = 0;
};

Polls PollsWhileAwaiting(const ScriptedFrontend& frontend, size_t key) {
  Polls polls;
  const auto& waits = frontend.waits();
  for (size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].keys_delivered != key) continue;
    const bool next_is_release = i + 1 < waits.size() && waits[i + 1].kind == WaitKind::kRelease;
    if (waits[i].kind == WaitKind::kKeyTest && !waits[i].key_found && !next_is_release) {
      ++polls.unreleased;
    }
    if (waits[i].kind == WaitKind::kRelease) {
      ++polls.releases;
      if (i == 0 || waits[i - 1].kind != WaitKind::kKeyTest) ++polls.stray_releases;
    }
  }
  return polls;
}

TEST(KeyWait, ReleasesOncePerEmptyPollOnlyWhileIdleReleaseIsOn) {
  struct Case {
    const char* name;
    uint8_t at_start;
    bool toggle;  // Enter on item 1 first
    bool on_first, on_second;
  };
  const Case cases[] = {
      {"Off", 0, false, false, false},
      {"On", 1, false, true, true},
      {"AnyValueButZeroIsOn", 200, false, true, true},
      {"SwitchedOnCountsFromTheNextPoll", 0, true, false, true},
      {"SwitchedOffCountsFromTheNextPoll", 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(ToggleMenu(c.at_start));
    h.frontend.set_log_waits(true);
    // Each key comes 100 ms after the one before: many empty polls each.
    h.frontend.Key(c.toggle ? key::kEnter : key::kExtended, 100'000);
    if (!c.toggle) h.frontend.Key(scan::kHome);
    h.frontend.Key(key::kEsc, 100'000);
    ASSERT_EQ(h.Play().status, 0);
    const size_t second = c.toggle ? 1 : 2;
    for (const auto& [key, on] :
         {std::pair{size_t{0}, c.on_first}, std::pair{second, c.on_second}}) {
      SCOPED_TRACE(key);
      const Polls polls = PollsWhileAwaiting(h.frontend, key);
      EXPECT_EQ(polls.stray_releases, 0u);
      if (on) {
        EXPECT_GT(polls.releases, 1u);
        EXPECT_EQ(polls.unreleased, 0u) << "every empty poll is followed by a release";
      } else {
        EXPECT_EQ(polls.releases, 0u);
        EXPECT_GT(polls.unreleased, 1u) << "the wait polled more than once";
      }
    }
  }
}

// A key already there: the first poll finds it, and nothing is released.
TEST(KeyWait, AKeyAlreadyWaitingIsReadWithoutARelease) {
  Harness h(ToggleMenu(1));
  h.player.config.SetIdleRelease(1);
  h.pc.PushKey('x');
  EXPECT_EQ(WaitKey(h.player), 'x');
  EXPECT_EQ(h.frontend.releases(), 0u);
}

}  // namespace
}  // namespace cellshow
