/*
 * Drives coroutines attached to a component and checks when they resume and what ends them early.
 * The bodies write into variables of the test through references, and the test advances simulated
 * time between looking at them. The count of live sequences and a destructor counter tell whether
 * a coroutine has really ended. The references are kept in the coroutine frame, so the variables
 * must outlive the last resumption.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

struct Host : Component {};

Coroutine Steps(std::vector<std::string>& log, double& at, TestWorld& w) {
  log.push_back("begin");
  co_await Seconds(1);
  log.push_back("after 1s");
  at = w.engine().time().time;
  co_await NextFrame();
  log.push_back("next frame");
  co_await RealSeconds(0.5);
  log.push_back("after real 0.5s");
}

TEST(SequencesTest, RunsAtOnceToTheFirstWaitThenResumesOnTime) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  std::vector<std::string> log;
  double at = 0;
  // The body runs inside this call up to its first co_await, so "begin" is there before a frame
  // has passed.
  h->StartCoroutine(Steps(log, at, world));
  EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
  world.Advance(0.99);
  EXPECT_EQ(log.size(), 1u);
  world.Advance(0.01);
  EXPECT_EQ(log.back(), "after 1s");
  EXPECT_NEAR(at, 1.0, 1e-9);
  world.Frames(1);
  EXPECT_EQ(log.back(), "next frame");
  world.Advance(0.5);
  EXPECT_EQ(log.back(), "after real 0.5s");
  EXPECT_EQ(world.engine().liveSequences(), 0u);
}

Coroutine Child(std::vector<std::string>& log) {
  log.push_back("child start");
  co_await Seconds(0.5);
  log.push_back("child end");
}

Coroutine Parent(std::vector<std::string>& log, bool& flag) {
  // The child starts within the parent's own first step, and the parent goes on in the same
  // advance in which the child ends.
  co_await Child(log);
  log.push_back("parent after child");
  co_await Until([&] { return flag; });
  log.push_back("parent after flag");
}

TEST(SequencesTest, SubSequencesAndPredicates) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  std::vector<std::string> log;
  bool flag = false;
  h->StartCoroutine(Parent(log, flag));
  EXPECT_EQ(log, (std::vector<std::string>{"child start"}));
  world.Advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"child start", "child end", "parent after child"}));
  world.Advance(1);
  EXPECT_EQ(log.size(), 3u);
  flag = true;
  world.Frames(1);
  EXPECT_EQ(log.back(), "parent after flag");
}

struct Tracker {
  int* destroyed;
  ~Tracker() { ++*destroyed; }
};

Coroutine Forever(int& steps, int& destroyed) {
  // The loop below never ends by itself, so this destructor shows that the suspended frame was
  // destroyed from outside.
  Tracker t{&destroyed};
  for (;;) {
    ++steps;
    co_await Seconds(0.1);
  }
}

TEST(SequencesTest, StoppingOrDestroyingTheOwnerDestroysTheFrame) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int steps = 0, destroyed = 0;
  auto id = h->StartCoroutine(Forever(steps, destroyed));
  world.Advance(0.3);
  // One step runs at the start and one each at 0.1, 0.2 and 0.3 s, which makes four.
  EXPECT_EQ(steps, 4);
  h->StopCoroutine(id);
  EXPECT_EQ(destroyed, 1);
  h->StartCoroutine(Forever(steps, destroyed));
  world.engine().DestroyImmediate(h->gameObject());
  EXPECT_EQ(destroyed, 2);
  int before = steps;
  world.Advance(1);
  EXPECT_EQ(steps, before);
}

TEST(SequencesTest, DeactivatingTheObjectStopsSequencesButDisablingDoesNot) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  int steps = 0, destroyed = 0;
  h->StartCoroutine(Forever(steps, destroyed));
  h->SetEnabled(false);
  world.Advance(0.2);
  EXPECT_EQ(steps, 3);
  h->gameObject()->SetActive(false);
  EXPECT_EQ(destroyed, 1);
}

// A sequence that changes the scene destroys its own owner mid-step: it must
// not be resumed again, and its frame must be freed (the sanitizers watch).
Coroutine SwitchScene(TestWorld& w, int& after) {
  co_await Seconds(0.1);
  w.LoadScene("Other");
  co_await Seconds(0.1);
  // Reached only by a second resumption, which must not come because the owner goes with the old
  // scene.
  ++after;
}

TEST(SequencesTest, SceneChangeStartedInsideASequenceEndsIt) {
  TestWorld world;
  world.engine().scenes().Register("Other", [](Engine&) {});
  auto* h = world.Spawn<Host>("Host");
  int after = 0;
  h->StartCoroutine(SwitchScene(world, after));
  world.Advance(1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world.engine().liveSequences(), 0u);
}

Coroutine LoadAndWait(TestWorld& w, std::vector<std::string>& log) {
  auto op = w.engine().scenes().LoadSceneAsync("Async");
  log.push_back("requested");
  co_await op;
  log.push_back("resumed in " + w.engine().scenes().activeSceneName() + " at frame " +
                std::to_string(w.engine().time().frameCount));
}

TEST(SequencesTest, AsyncSceneLoadCompletesOnALaterFrameThenTheWaiterResumes) {
  TestWorld world;
  std::vector<std::string> log;
  world.engine().scenes().Register("Async", [&](Engine& e) {
    log.push_back("built at frame " + std::to_string(e.time().frameCount));
  });
  auto* keeper = world.Spawn<Host>("Keeper");
  // The sequence belongs to this component, so the object has to survive the load, or the waiter
  // would end with it instead of resuming.
  world.engine().DontDestroyOnLoad(keeper->gameObject());
  keeper->StartCoroutine(LoadAndWait(world, log));
  EXPECT_EQ(log, (std::vector<std::string>{"requested"}));
  world.Frames(1);
  // The request alone builds nothing; the next frame runs the builder and then resumes the waiter,
  // both in frame 1.
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "built at frame 1",
                                           "resumed in Async at frame 1"}));
}

Coroutine Throws() {
  // Waiting first moves the throw out of StartCoroutine and into a frame step, where the engine
  // has to contain it.
  co_await NextFrame();
  throw std::runtime_error("boom");
}

TEST(SequencesTest, AnExceptionEndsOnlyThatSequence) {
  TestWorld world;
  auto* h = world.Spawn<Host>("Host");
  h->StartCoroutine(Throws());
  world.Frames(2);
  EXPECT_EQ(world.engine().liveSequences(), 0u);
}

}  // namespace
