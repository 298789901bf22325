// The engine's hooks the front end relies on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

// Stands in for the window: records the loop's waits and wake-ups.
struct FakeWaiter : LoopWaiter {
  // Must be set before Run, because the third Wait calls Quit through it.
  Engine* engine = nullptr;
  std::vector<double> waits;
  int wakes = 0;
  void Wait(double seconds) override {
    waits.push_back(seconds);
    // Quitting from inside the wait ends the loop with exactly three waits recorded, and that Quit
    // accounts for the single wake-up expected.
    if (waits.size() == 3) engine->Quit();
  }
  void Wake() override { ++wakes; }
};

TEST(EngineHooksTest, TheRealLoopWaitsThroughTheWaiter) {
  Engine engine;
  FakeWaiter waiter;
  waiter.engine = &engine;
  RunOptions run;
  run.waiter = &waiter;
  engine.Run(run);
  // Quit() wakes as any other wake-up does.
  EXPECT_EQ(waiter.waits.size(), 3u);
  for (double w : waiter.waits) EXPECT_GT(w, 0);
  EXPECT_EQ(waiter.wakes, 1);
  // Outside Run the waiter is not called.
  engine.Post([] {});
  // The waiter object is still alive here, so an unchanged count shows that the engine let go of
  // it when Run returned.
  engine.Wake();
  EXPECT_EQ(waiter.wakes, 1);
}

TEST(EngineHooksTest, PostsDuringTheRunWakeTheWaiter) {
  Engine engine;
  struct Poster : LoopWaiter {
    Engine* engine;
    int wakes = 0, waits = 0;
    bool ran = false;
    void Wait(double) override {
      // Posts once, from inside the first wait. The loop has to run the posted task before a later
      // wait can see ran and quit; if the task never ran, nothing here would end the loop.
      if (++waits == 1) engine->Post([this] { ran = true; });
      if (ran) engine->Quit();
    }
    void Wake() override { ++wakes; }
  } waiter;
  waiter.engine = &engine;
  RunOptions run;
  run.waiter = &waiter;
  engine.Run(run);
  EXPECT_TRUE(waiter.ran);
  // A lower bound, because the Quit that follows may wake the waiter as well as the Post.
  EXPECT_GE(waiter.wakes, 1);
}

TEST(EngineHooksTest, AnImagesOwnTypeIsItsImageType) {
  TestWorld world;
  auto* img = world.engine().CreateObject("I")->AddComponent<Image>();
  // "type" names the component here, so the image's own type comes from "imageType".
  img->Configure({{"type", "Image"}, {"imageType", "Sliced"}});
  EXPECT_EQ(img->type, ImageType::Sliced);
  img->Configure({{"type", "Image"}, {"imageType", "Filled"}, {"fillMethod", "Radial90"}});
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Radial90);
}

TEST(EngineHooksTest, ASourceTellsWhetherItIsPaused) {
  TestWorld world;
  auto* src = world.engine().CreateObject("S")->AddComponent<AudioSource>();
  src->clip = std::make_shared<AudioClip>("c", 1, 1000, 1000);
  src->Play();
  EXPECT_FALSE(src->isPaused());
  src->Pause();
  EXPECT_TRUE(src->isPaused());
  // A paused source still counts as playing, so code that needs to know whether it is silent must
  // ask isPaused too.
  EXPECT_TRUE(src->isPlaying());
  src->UnPause();
  EXPECT_FALSE(src->isPaused());
}

}  // namespace
