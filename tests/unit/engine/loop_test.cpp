#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

// One scripted session: timers, a sequence, tweens; its trace must not vary.
std::string RunScript() {
  TestWorld world;
  std::ostringstream trace;
  struct Host : Component {};
  auto* h = world.Spawn<Host>("Host");
  auto* card = world.engine().CreateObject("Card");
  h->InvokeRepeating("tick", 0, 0.25,
                     [&] { trace << "tick@" << world.engine().time().frameCount << ' '; });
  h->Invoke("once", 1.3, [&] {
    trace << "once@" << world.engine().time().frameCount << ' ';
    DOMove(card, {300, 200}, 0.7f).SetEase(Ease::OutBack).OnComplete([&] {
      trace << "moved@" << world.engine().time().frameCount << ' ';
    });
  });
  world.Advance(1.5);
  trace << card->position().x << ',' << card->position().y << ' ';
  world.Advance(1);
  h->CancelInvoke();
  return trace.str();
}

TEST(DeterminismTest, TheSameScriptGivesTheSameTrace) {
  std::string first = RunScript();
  EXPECT_FALSE(first.empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RunScript(), first);
}

// A press handled at the input step may bring up a service whose system
// registers itself then (the first web call of a logout makes the HTTP one).
TEST(SystemsTest, ASystemAddedDuringAStepIsSafeAndRunsFromThatStepOn) {
  TestWorld world;
  struct Counting : EngineSystem {
    int inputs = 0, draws = 0;
    void OnInput(Engine&) override { ++inputs; }
    void OnDraw(Engine&) override { ++draws; }
  };
  struct Spawning : EngineSystem {
    std::vector<std::unique_ptr<Counting>> made;
    void OnInput(Engine& e) override {
      if (!made.empty()) return;
      // Enough to move the engine's list of systems elsewhere in memory.
      for (int i = 0; i < 64; ++i) {
        made.push_back(std::make_unique<Counting>());
        e.AddSystem(made.back().get());
      }
    }
  } spawning;
  world.engine().AddSystem(&spawning);
  world.Frames(2);
  for (auto& c : spawning.made) {
    EXPECT_EQ(c->inputs, 2);
    EXPECT_EQ(c->draws, 2);
  }
  for (auto& c : spawning.made) world.engine().RemoveSystem(c.get());
  world.engine().RemoveSystem(&spawning);
}

TEST(InboxTest, PostedWorkRunsOnTheMainThreadInOrderAtTheNextFrame) {
  TestWorld world;
  std::vector<int> seen;
  std::thread::id ran;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i)
      world.engine().Post([&, i] {
        seen.push_back(i);
        ran = std::this_thread::get_id();
      });
  });
  poster.join();
  EXPECT_TRUE(seen.empty());
  world.Frames(1);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(RealLoopTest, SleepsWhenIdleAndAPostWakesItAtOnce) {
  Engine engine;  // the steady clock
  std::atomic<bool> posted{false};
  std::atomic<int> frames{0};
  struct Counter : Component {
    std::atomic<int>* frames;
    void Update() override { ++*frames; }
  };
  engine.CreateObject("C")->AddComponent<Counter>()->frames = &frames;
  std::thread other([&] {
    // Wait until the loop has run a few frames and gone to sleep.
    while (frames.load() < 2) std::this_thread::yield();
    engine.Post([&] {
      posted = true;
      engine.Quit();
    });
  });
  RunOptions options;
  options.framesPerSecond = 2;  // a long sleep between frames
  options.stopAfter = 20;       // a bound, not an expectation
  auto t0 = std::chrono::steady_clock::now();
  engine.Run(options);
  auto took = std::chrono::steady_clock::now() - t0;
  other.join();
  EXPECT_TRUE(posted);
  // Two paced frames take about 0.5 s; the post must not wait for stopAfter.
  EXPECT_LT(took, std::chrono::seconds(10));
}

// Records what the loop asks of an idle waiter.
struct RecordingWaiter : LoopWaiter {
  Engine* engine = nullptr;
  int waits = 0, wakes = 0, releases = 0;
  int quitAfter = 2;
  void Wait(double) override {
    if (++waits == quitAfter) engine->Quit();
  }
  void Wake() override { ++wakes; }
  void Release() override { ++releases; }
};

TEST(RealLoopTest, TheIdleWaiterWaitsWhenTheRunBringsNoneAndIsReleasedAfter) {
  Engine engine;
  RecordingWaiter idle, window;
  idle.engine = window.engine = &engine;
  engine.SetIdleWaiter(&idle);
  EXPECT_EQ(engine.idleWaiter(), &idle);
  engine.Run();
  EXPECT_EQ(idle.waits, 2);
  EXPECT_EQ(idle.wakes, 1);  // Quit() wakes it
  EXPECT_EQ(idle.releases, 1);

  // A run with a waiter of its own leaves the idle one alone.
  RunOptions options;
  options.waiter = &window;
  engine.Run(options);
  EXPECT_EQ(window.waits, 2);
  EXPECT_EQ(window.releases, 0);
  EXPECT_EQ(idle.waits, 2);
  EXPECT_EQ(idle.releases, 1);

  // Replaced during a run: the one in use is released at once, and the
  // loop goes on with the engine's own sleep.
  struct Replacer : Component {
    Engine* engine = nullptr;
    int frames = 0;
    void Update() override {
      if (++frames == 3) engine->SetIdleWaiter(nullptr);
      if (frames >= 3) engine->Wake();  // no half-second sleeps from here on
      if (frames == 5) engine->Quit();
    }
  };
  idle.quitAfter = 100;
  engine.CreateObject("R")->AddComponent<Replacer>()->engine = &engine;
  engine.Run();
  EXPECT_EQ(idle.releases, 2);
  EXPECT_EQ(idle.waits, 4);  // after the first and second frame only
  EXPECT_EQ(engine.idleWaiter(), nullptr);
  engine.Wake();  // no longer reaches it
  EXPECT_EQ(idle.wakes, 1);
}

// The real loop on a manual clock: each wait moves the clock by what the loop
// asked for (and, once, by a stall on top), and the waits are kept.
struct ClockWaiter : LoopWaiter {
  ManualClock* clock = nullptr;
  std::vector<double> waits;
  double stallOnce = 0;
  void Wait(double seconds) override {
    waits.push_back(seconds);
    clock->Advance(seconds + std::exchange(stallOnce, 0));
  }
  void Wake() override {}
};

struct IdleLoop {
  ManualClock* clock;
  Engine engine;
  ClockWaiter waiter;
  IdleLoop() : IdleLoop(std::make_unique<ManualClock>()) {}
  explicit IdleLoop(std::unique_ptr<ManualClock> c) : clock(c.get()), engine(std::move(c)) {
    waiter.clock = clock;
  }
  void Run(double seconds) {
    RunOptions options;
    options.waiter = &waiter;
    options.stopAfter = seconds;
    engine.Run(options);
  }
  // Waits shorter than a quarter second: frames asked for, not timed waits.
  size_t FrameWaits() const {
    return static_cast<size_t>(
        std::count_if(waiter.waits.begin(), waiter.waits.end(), [](double w) { return w < 0.25; }));
  }
};

struct Host : Component {};

// The idle loop sleeps until a timer is due; that wait is game time that
// passed, so a scaled timer fires when it is due, not a third later.
TEST(IdleLoopTest, AScaledTimerFiresOnTimeAfterIdleWaits) {
  IdleLoop loop;
  auto* host = loop.engine.CreateObject("Host")->AddComponent<Host>();
  double firedReal = -1, firedScaled = -1;
  host->Invoke("due", 2, [&] {
    firedReal = loop.clock->Now();
    firedScaled = loop.engine.time().time;
  });
  loop.Run(3);
  EXPECT_NEAR(firedReal, 2, 1e-6);
  EXPECT_NEAR(firedScaled, 2, 1e-6);
  EXPECT_EQ(loop.FrameWaits(), 0u);
}

// A stall past the wait the loop chose is still cut to maximumDeltaTime.
TEST(IdleLoopTest, AStallPastTheWaitIsCut) {
  IdleLoop loop;
  loop.waiter.stallOnce = 10;
  loop.Run(11);
  const double maxStep = RunOptions{}.maximumDeltaTime;
  ASSERT_FALSE(loop.waiter.waits.empty());
  // The first wait plus its stall advanced game time by that wait and one
  // maximum step only; every later wait passed whole.
  double expected = loop.waiter.waits[0] + maxStep;
  for (size_t i = 1; i < loop.waiter.waits.size(); ++i) expected += loop.waiter.waits[i];
  EXPECT_NEAR(loop.engine.time().time, expected, 1e-6);
  EXPECT_LT(loop.engine.time().time, 2.0);
}

// A tween that waits out its delay asks for no frames: one wait until it
// starts, frames while it moves, then quiet again.
TEST(IdleLoopTest, ATweenInItsDelayIsOneWaitNotFrames) {
  IdleLoop loop;
  float value = 0;
  double started = -1;
  loop.engine.tweens()
      .Create(
          &value, 0.25f, [] {},
          [&](float e) {
            if (started < 0) started = loop.clock->Now();
            value = e;
          })
      .SetDelay(0.375f)
      .SetEase(Ease::Linear);
  loop.Run(2);
  ASSERT_GE(loop.waiter.waits.size(), 2u);
  EXPECT_DOUBLE_EQ(loop.waiter.waits[0], 0.375);
  EXPECT_NEAR(started, 0.375, 1e-6);
  EXPECT_EQ(value, 1.f);
  // About 60 frames a second for the quarter second it moves, no more.
  EXPECT_GE(loop.FrameWaits(), 10u);
  EXPECT_LE(loop.FrameWaits(), 17u);
}

// A cancelled timer wakes nobody: no frame runs at its old due time.
TEST(IdleLoopTest, ACancelledTimerWakesNobody) {
  IdleLoop loop;
  struct Frames : Component {
    std::vector<double>* at;
    ManualClock* clock;
    void Update() override { at->push_back(clock->Now()); }
  };
  auto* host = loop.engine.CreateObject("Host")->AddComponent<Host>();
  std::vector<double> frames;
  auto* f = loop.engine.CreateObject("F")->AddComponent<Frames>();
  f->at = &frames;
  f->clock = loop.clock;
  host->Invoke("cancelled", 0.3, [] { ADD_FAILURE() << "a cancelled timer ran"; });
  host->CancelInvoke("cancelled");
  bool ran = false;
  host->Invoke("kept", 0.75, [&] { ran = true; });
  loop.Run(1);
  EXPECT_TRUE(ran);
  for (double t : frames) EXPECT_GT(std::abs(t - 0.3), 1e-6) << "a frame at the cancelled time";
  EXPECT_EQ(loop.FrameWaits(), 0u);
}

}  // namespace
