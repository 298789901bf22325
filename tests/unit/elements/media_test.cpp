#include <gtest/gtest.h>

#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

struct Recorder : AudioSink {
  std::vector<std::string> played;
  int stops = 0;
  void OnPlay(const AudioSource&, const AudioClipRef& c, float v, bool oneShot) override {
    played.push_back(c->name() + (oneShot ? " once " : " ") + std::to_string(int(v * 100)));
  }
  void OnStop(const AudioSource&) override { ++stops; }
};

TEST(MediaTest, AudioSourcesPlayLoopAndTrackTheirPosition) {
  TestWorld world(0.1);
  Recorder rec;
  UiRuntime::Of(world.engine()).SetAudioSink(&rec);
  auto clip = std::make_shared<AudioClip>("beep", 1, 1000, 500);  // half a second
  auto* src = world.engine().CreateObject("S")->AddComponent<AudioSource>();
  src->clip = clip;
  src->volume = 0.5f;
  src->Play();
  world.Advance(0.3);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.3, 1e-9);
  world.Advance(0.3);
  EXPECT_FALSE(src->isPlaying());
  src->loop = true;
  src->Play();
  src->PlayOneShot(clip, 0.4f);
  world.Advance(0.7);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.2, 1e-9);
  EXPECT_TRUE(src->oneShots().empty());
  EXPECT_EQ(rec.played, (std::vector<std::string>{"beep 50", "beep 50", "beep once 20"}));
  world.engine().DestroyImmediate(src->gameObject());
  EXPECT_EQ(rec.stops, 1);
}

TEST(MediaTest, ClipsAreWritableAtAnOffsetAndWrap) {
  AudioClip clip("ring", 1, 8000, 4);
  const float in[] = {0.1f, 0.2f, 0.3f, 2.0f};
  clip.SetData(in, 4, 2);
  EXPECT_EQ(clip.data(), (std::vector<float>{0.3f, 1.0f, 0.1f, 0.2f}));
  float out[3];
  clip.GetData(out, 3, 3);
  EXPECT_EQ(out[0], 0.2f);
  EXPECT_EQ(out[1], 0.3f);
  EXPECT_EQ(out[2], 1.0f);
}

TEST(MediaTest, AnimatorStatesTriggersAndClipEnds) {
  TestWorld world(0.1);
  auto* a = world.engine().CreateObject("A")->AddComponent<Animator>();
  a->states = {{"Idle", 2, true, ""}, {"Wave", 1, false, "Idle"}, {"Open", 0.5, false, ""}};
  a->transitions = {{"*", "Wave", "wave", "", true}, {"Idle", "Open", "", "open", true}};
  a->Play("Idle");
  std::vector<std::string> ends;
  a->onClipEnd.Add([&](const std::string& s) { ends.push_back(s); });
  world.Advance(2.5);
  EXPECT_EQ(a->currentState(), "Idle");
  EXPECT_NEAR(a->normalizedTime(), 0.25, 1e-6);
  a->SetTrigger("wave");
  EXPECT_EQ(a->currentState(), "Wave");
  a->speed = 2;
  world.Advance(0.5);
  EXPECT_EQ(ends, (std::vector<std::string>{"Wave"}));
  EXPECT_EQ(a->currentState(), "Idle");
  a->SetBool("open", true);
  EXPECT_EQ(a->currentState(), "Open");
  world.Advance(2);  // "Open" rests at its end: one clip-end, then quiet
  EXPECT_EQ(ends, (std::vector<std::string>{"Wave", "Open"}));
  EXPECT_TRUE(a->atEnd());
  EXPECT_FALSE(UiRuntime::Of(world.engine()).Busy());
  a->Play("Wave", 0.5);
  EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-9);
}

// Headless, what loops for ever asks for no frames; what ends still does.
TEST(MediaTest, LoopsKeepTheLoopDrawingOnlyWhereSomeoneSeesOrHears) {
  TestWorld world(0.1);
  auto& ui = UiRuntime::Of(world.engine());
  auto* walk = world.engine().CreateObject("Walker")->AddComponent<Animator>();
  walk->states = {{"Walk", 1, true, ""}, {"Wave", 1, false, ""}};
  walk->Play("Walk");
  auto* music = world.engine().CreateObject("Music")->AddComponent<AudioSource>();
  music->clip = std::make_shared<AudioClip>("music", 1, 1000, 500);
  music->loop = true;
  music->Play();
  struct Case {
    bool loopsNeedFrames;
    bool walking;  // else waving once
    bool musicLoops;
    float speed;
    bool busy;
  } cases[] = {
      {true, true, true, 1, true},    // a window: the walk shows, the music plays
      {false, true, true, 1, false},  // headless: nothing to see or hear
      {false, false, true, 1, true},  // the wave ends: its end is waited for
      {false, true, false, 1, true},  // a sound that ends
      {false, false, true, 0,
       false},  // a wave posed by its owner (a turn ring): time moves nothing
  };
  for (const Case& c : cases) {
    ui.loopsNeedFrames = c.loopsNeedFrames;
    walk->Play(c.walking ? "Walk" : "Wave");
    walk->speed = c.speed;
    music->loop = c.musicLoops;
    EXPECT_EQ(ui.Busy(), c.busy) << c.loopsNeedFrames << c.walking << c.musicLoops << c.speed;
  }
}

TEST(MediaTest, ParticlesPlayStopAndClear) {
  TestWorld world(0.1);
  auto* p = world.engine().CreateObject("P")->AddComponent<ParticleEffect>();
  p->duration = 0.5;
  p->Play();
  world.Advance(0.3);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_GT(p->particleCount(), 0);
  world.Advance(0.4);
  EXPECT_FALSE(p->isEmitting());
  world.Advance(1);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 0);
  p->Play();
  world.Advance(0.2);
  p->Stop();
  p->Clear();
  world.Advance(0.1);
  EXPECT_FALSE(p->isPlaying());
}

}  // namespace
