/*
 * Checks named timers on a component: when they fire, how they are cancelled, which clock they
 * follow, and that they end with their owner. Callbacks count calls or log names while the test
 * advances simulated time, so the expected counts follow from delay, interval and time scale. A
 * callback is either passed with the timer or registered beforehand under the name that the timer
 * then uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

struct Host : Component {};

TEST(TimersTest, RepeatingTimerFiresExactlyOnSchedule) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int ticks = 0;
  h->RegisterMethod("UpdateTimer", [&] { ++ticks; });
  h->InvokeRepeating("UpdateTimer", 0, 0.25);
  // 26 / 0.25 gives 104 intervals, and the zero delay adds a shot at the start, hence 105.
  world.Advance(26);
  // Fires at 0, 0.25, ..., 26.0.
  EXPECT_EQ(ticks, 105);
  EXPECT_TRUE(h->IsInvoking("UpdateTimer"));
  h->CancelInvoke("UpdateTimer");
  EXPECT_FALSE(h->IsInvoking("UpdateTimer"));
  world.Advance(1);
  EXPECT_EQ(ticks, 105);
}

TEST(TimersTest, OneShotsFireOnceInDueOrderAndNeverInTheirOwnFrame) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  std::vector<std::string> log;
  // Registered first but due last, so the log shows that due time decides, not the order of
  // registration.
  h->Invoke("late", 0.5, [&] { log.push_back("late"); });
  h->Invoke("early", 0.1, [&] {
    log.push_back("early");
    h->Invoke("zero", 0, [&] { log.push_back("zero"); });
  });
  world.Advance(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"early"}));  // "zero" waits for the next frame
  world.Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "zero"}));
  world.Advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "zero", "late"}));
  EXPECT_FALSE(h->IsInvoking());
}

TEST(TimersTest, CancelByNameLeavesOtherNames) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int a = 0, b = 0;
  h->InvokeRepeating("a", 0.1, 0.1, [&] { ++a; });
  h->InvokeRepeating("b", 0.1, 0.1, [&] { ++b; });
  world.Advance(0.5);
  h->CancelInvoke("a");
  world.Advance(0.5);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 10);
  h->CancelInvoke();
  world.Advance(0.5);
  EXPECT_EQ(b, 10);
}

TEST(TimersTest, TimeScaleSpeedsScaledTimersButNotRealOnes) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int scaled = 0, real = 0;
  h->InvokeRepeating("scaled", 1, 1, [&] { ++scaled; });
  h->InvokeRepeatingRealtime("real", 1, 1, [&] { ++real; });
  Time::SetTimeScale(10);
  world.Advance(1);
  EXPECT_NEAR(world.engine().time().time, 10, 1e-6);
  EXPECT_NEAR(world.engine().time().realtimeSinceStartup, 1, 1e-9);
  // One real second at scale 10 is ten scaled seconds, so ten shots against one.
  EXPECT_EQ(scaled, 10);
  EXPECT_EQ(real, 1);
  Time::SetTimeScale(0);
  world.Advance(2);
  EXPECT_EQ(scaled, 10);
  // Scale 0 stops the scaled clock, while two more real seconds bring this count from 1 to 3.
  EXPECT_EQ(real, 3);
}

// The owner dies in three ways; none of its timers may run afterwards.
TEST(TimersTest, NoTimerRunsAfterItsComponentIsDestroyed) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TestWorld world;
    world.engine().scenes().Register("Next", [](Engine&) {});
    auto* h = world.Spawn<Host>("Host");
    auto* other = world.Spawn<Host>("Other");
    // Kept through the scene change, because it owns the timer that starts that change.
    world.engine().DontDestroyOnLoad(other->gameObject());
    int fired = 0;
    h->InvokeRepeating("tick", 0.1, 0.1, [&, h] {
      ++fired;
      if (way == 0) world.engine().Destroy(h->gameObject());  // by its own callback
    });
    // Due between the ticks at 0.1 and 0.2, so after a first tick it would raise the count to 2 if
    // it outlived its owner.
    h->Invoke("later", 0.15, [&] { ++fired; });
    if (way == 1)  // by another component
      other->Invoke("kill", 0.1, [&, h] { world.engine().DestroyImmediate(h->gameObject()); });
    if (way == 2)  // by a scene change
      other->Invoke("load", 0.1, [&] { world.LoadScene("Next"); });
    world.Advance(1);
    // In ways 1 and 2 the first tick and the destruction are both due at 0.1 s; the test leaves
    // their order open.
    EXPECT_LE(fired, 1);
    EXPECT_EQ(world.engine().liveTimers(), 0u);
  }
}

TEST(TimersTest, DelayedDestroyAndRegisteredMethods) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int calls = 0;
  h->RegisterMethod("Hide", [&] { ++calls; });
  h->Invoke("Hide", 0.2);
  world.engine().Destroy(h->gameObject(), 0.5);
  world.Advance(0.4);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(world.Find("Host"), nullptr);
  // Brings the total to 0.6 s, past the 0.5 s of the delayed destroy.
  world.Advance(0.2);
  EXPECT_EQ(world.Find("Host"), nullptr);
}

}  // namespace
