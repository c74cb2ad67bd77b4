// The scripted front end that the other tests stand on: a script that runs
// dry ends the run instead of hanging it, and the log of waits says what the
// player waited for, when, and what the machine showed then.

#include "platform/scripted_frontend.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/virtual_pc.h"

namespace cellshow {
namespace {

TEST(ScriptedFrontend, AScriptThatRunsDryEndsTheRunInsteadOfHanging) {
  ScriptedFrontend frontend;
  frontend.Key(key::kEnter);
  VirtualPc pc(frontend);
  EXPECT_EQ(pc.ReadKey(), key::kEnter);
  EXPECT_THROW(pc.ReadKey(), ScriptExhausted);
  // A loop of key tests that never finds a key ends too.
  EXPECT_THROW(
      {
        while (!pc.KeyWaiting()) {
        }
      },
      ScriptExhausted);
}

TEST(ScriptedFrontend, LogsEveryWaitWithTheMachineAsItBegan) {
  ScriptedFrontend frontend;
  frontend.set_log_waits(true);
  frontend.Key('a', 5000);
  VirtualPc pc(frontend);
  pc.Text()[0] = 'x';
  pc.WaitRetrace();
  pc.Text()[0] = 'y';
  pc.WaitMicroseconds(2500);
  pc.ReleaseTimeSlice();
  while (!pc.KeyWaiting()) {
  }
  EXPECT_EQ(pc.ReadKey(), 'a');
  const auto& waits = frontend.waits();
  ASSERT_GE(waits.size(), 4u);
  EXPECT_EQ(waits[0].kind, WaitKind::kRetrace);
  EXPECT_EQ(waits[0].at_us, 0u);
  EXPECT_EQ(waits[0].state.text[0], 'x');
  EXPECT_EQ(waits[1].kind, WaitKind::kDelay);
  EXPECT_EQ(waits[1].delay_us, 2500u);
  EXPECT_EQ(waits[1].at_us, ScriptedFrontend::FrameStartUs(1));
  EXPECT_EQ(waits[1].state.text[0], 'y');
  EXPECT_EQ(waits[2].kind, WaitKind::kRelease);
  EXPECT_EQ(waits[3].kind, WaitKind::kKeyTest);
  EXPECT_EQ(waits.back().kind, WaitKind::kKeyTest);
  EXPECT_EQ(waits.front().keys_delivered, 0u);
  EXPECT_EQ(frontend.releases(), 1u);
}

}  // namespace
}  // namespace cellshow
