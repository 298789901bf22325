#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Audio.h"
#include "support/Files.h"

using namespace kalvora;
using namespace kalvora::engine;
using sdl::AudioMixer;

namespace {

// A clip holding one value throughout.
AudioClipRef Constant(float value, int rate, size_t frames, int channels = 1) {
  auto clip = std::make_shared<AudioClip>("const", channels, rate, frames);
  std::vector<float> s(frames * static_cast<size_t>(channels), value);
  clip->SetData(s.data(), s.size(), 0);
  return clip;
}

std::vector<float> Mix(AudioMixer& m, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * m.channels());
  m.Mix(out.data(), frames);
  return out;
}

TEST(AudioMixerTest, VolumesMuteAndMasterScaleEveryVoice) {
  const struct {
    float volume;
    bool mute;
    float scale;
    float master;
    float expect;
  } cases[] = {{1, false, 1, 1, 0.5f},
               {0.5f, false, 1, 1, 0.25f},
               {1, true, 1, 1, 0},
               {1, false, 0.5f, 1, 0.25f},
               {1, false, 1, 0.2f, 0.1f}};
  for (const auto& k : cases) {
    AudioMixer m(48000, 2);
    m.SetMaster(k.master, false);
    m.PlayOneShot(1, Constant(0.5f, 48000, 1000), k.scale, {k.volume, k.mute, false, false});
    auto out = Mix(m, 100);
    EXPECT_NEAR(out[0], k.expect, 1e-5);
    EXPECT_NEAR(out[1], k.expect, 1e-5);  // a mono clip feeds both channels
  }
}

TEST(AudioMixerTest, VoicesAddUpAndAreClipped) {
  AudioMixer m(48000, 1);
  m.PlayOneShot(1, Constant(0.7f, 48000, 100), 1, {});
  m.PlayMain(2, Constant(0.6f, 48000, 100), {});
  EXPECT_EQ(m.voices(), 2u);
  auto out = Mix(m, 10);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST(AudioMixerTest, OneShotsEndLoopsGoOnAndStopEndsBoth) {
  AudioMixer m(1000, 1);
  m.PlayOneShot(1, Constant(0.5f, 1000, 50), 1, {});
  m.PlayMain(2, Constant(0.25f, 1000, 30), {1, false, false, true});
  auto out = Mix(m, 100);
  EXPECT_NEAR(out[10], 0.75f, 1e-6);
  EXPECT_NEAR(out[60], 0.25f, 1e-6);  // the one-shot has ended; the loop plays on
  EXPECT_NEAR(out[99], 0.25f, 1e-6);
  EXPECT_EQ(m.voices(), 1u);
  EXPECT_TRUE(m.Sounding(2));
  EXPECT_FALSE(m.Sounding(1));
  m.Stop(2);
  EXPECT_EQ(m.voices(), 0u);
  EXPECT_FLOAT_EQ(Mix(m, 10)[5], 0.f);
}

TEST(AudioMixerTest, PausesHoldThePlacesAndRatesAreConverted) {
  AudioMixer m(2000, 1);
  // A ramp at 1000 Hz played at 2000 Hz: each clip frame lasts two.
  auto ramp = std::make_shared<AudioClip>("ramp", 1, 1000, 100);
  std::vector<float> s(100);
  for (int i = 0; i < 100; ++i) s[static_cast<size_t>(i)] = i / 100.f;
  ramp->SetData(s.data(), s.size(), 0);
  m.PlayMain(1, ramp, {});
  auto a = Mix(m, 20);
  EXPECT_NEAR(a[10], 0.05f, 1e-5);
  EXPECT_NEAR(a[11], 0.055f, 1e-5);      // interpolated
  m.Update(1, {1, false, true, false});  // paused
  auto b = Mix(m, 20);
  EXPECT_FLOAT_EQ(b[5], 0.f);
  m.Update(1, {});
  auto c = Mix(m, 2);
  EXPECT_NEAR(c[0], 0.10f, 1e-5);  // on from where it stopped
  m.SetMaster(1, true);            // the engine-wide pause
  EXPECT_FLOAT_EQ(Mix(m, 2)[0], 0.f);
}

// The output on SDL's audio: the engine's sources reach the mixer, their
// volume follows them every frame, a stop or a destroyed source ends them.
TEST(SdlAudioOutputTest, SourcesReachTheMixer) {
  TestWorld world;
  sdl::SdlAudioOutput out(world.engine());
  ASSERT_TRUE(out.open()) << "driver " << out.driver();
  AudioSource* src = world.engine().CreateObject("Speaker")->AddComponent<AudioSource>();
  src->clip = Constant(0.5f, 22050, 22050);
  src->loop = true;
  src->Play();
  src->PlayOneShot(Constant(0.1f, 22050, 22050), 0.5f);
  EXPECT_EQ(out.mixer()->voices(), 2u);
  src->volume = 0.2f;
  src->mute = true;
  world.Frames(1);
  src->Stop();
  EXPECT_EQ(out.mixer()->voices(), 0u);
  src->Play();
  EXPECT_EQ(out.mixer()->voices(), 1u);
  world.engine().Destroy(src->gameObject());
  world.Frames(2);
  EXPECT_EQ(out.mixer()->voices(), 0u);
}

// Through a real SDL device: the "disk" driver writes what it is given to a
// file, at the pace of a sound card.
TEST(SdlAudioOutputTest, AOneShotIsHeardOnTheDevice) {
  bool disk = false;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (std::string(SDL_GetAudioDriver(i)) == "disk") disk = true;
  if (!disk) GTEST_SKIP() << "SDL has no disk audio driver";
  const kalvora::testing::TempDir dir;
  const std::string file = dir.File("speaker.raw");
  const std::string before = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  float heard = 0;
  {
    TestWorld world;
    sdl::SdlAudioOutput out(world.engine());
    ASSERT_TRUE(out.open());
    EXPECT_EQ(out.driver(), "disk");
    auto* ui = &UiRuntime::Of(world.engine());
    ui->masterVolume = 0.5f;
    AudioSource* src = world.engine().CreateObject("Speaker")->AddComponent<AudioSource>();
    src->volume = 0.5f;
    world.Frames(1);
    src->PlayOneShot(Constant(0.8f, out.mixer()->sampleRate(), 48000));
    // The device thread writes the file; wait for the sound, a few seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (heard == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(file, std::ios::binary);
      float v;
      while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        if (v != 0) {
          heard = v;
          break;
        }
    }
  }
  if (before.empty())
    unsetenv("SDL_AUDIODRIVER");
  else
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
  EXPECT_NEAR(heard, 0.8f * 0.5f * 0.5f, 1e-4);
}

}  // namespace
