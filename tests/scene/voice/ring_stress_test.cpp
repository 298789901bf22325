// A seat's ring clip mixed on an audio thread of its own while packets keep
// arriving on the main thread, both at the pace of real time, as with a
// sound card: what comes out is every sample sent, in order, none twice.
// A few seconds by default; KALVORA_VOICE_STRESS_SECONDS=60 for the long run
// (KALVORA_VOICE_STRESS_SECONDS=60 ctest -R VoiceRingStress).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Audio.h"
#include "table/voice/VChat.h"

using namespace kalvora;

namespace {

constexpr int kRate = 8000;
constexpr int kPeriod = 8000;  // the ramp's length in samples

float RampAt(size_t i) {
  return 0.1f + 0.8f * static_cast<float>(i % kPeriod) / kPeriod;
}
long IndexOf(float v) {
  return std::lround((v - 0.1f) / 0.8f * kPeriod);
}

double StressSeconds() {
  if (const char* s = std::getenv("KALVORA_VOICE_STRESS_SECONDS"))
    return std::max(1.0, std::atof(s));
  return 3.0;
}

TEST(VoiceRingStressTest, PlaybackWhilePacketsArriveKeepsEverySampleInOrder) {
  using Clock = std::chrono::steady_clock;
  engine::TestWorld world(0.01);
  auto* manager = world.engine().CreateObject("Voice")->AddComponent<QV::VChatManager>();
  auto* go = world.engine().CreateObject("Seat");
  go->AddComponent<engine::AudioSource>();
  auto* seat = go->AddComponent<QV::VChatSpeaker>();
  seat->ringSeconds = 20;  // wraps several times in the long run
  manager->speakerList.push_back(seat);
  seat->id = "a";
  seat->Enable();

  // The mixer at the clip's own rate, one channel: each output sample is one
  // sample of the ring.
  sdl::AudioMixer mixer(kRate, 1);
  mixer.PlayMain(1, seat->ring(), {1, false, false, true});

  const double seconds = StressSeconds();
  const auto start = Clock::now();
  std::atomic<bool> done{false};
  std::vector<float> out;
  std::thread audio([&] {
    // A device asks for 10 ms at a time.
    std::vector<float> block(kRate / 100);
    auto next = start;
    while (!done.load()) {
      mixer.Mix(block.data(), static_cast<int>(block.size()));
      out.insert(out.end(), block.begin(), block.end());
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });

  // Five packets a second of 0.2 s each, cut from one continuous ramp.
  size_t sentSamples = 0;
  int frame = 0;
  const int frames = static_cast<int>(seconds * 100);
  for (; frame < frames; ++frame) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * frame));
    if (frame % 20 == 0 && frame + 150 < frames) {
      std::vector<float> packet(kRate / 5);
      for (auto& s : packet) s = RampAt(sentSamples++);
      manager->OnRecivedData("a", QV::EncodeVoice(packet));
    }
    world.Advance(0.01);
  }
  done = true;
  audio.join();

  // The voiced samples heard, as ramp positions.
  std::vector<long> heard;
  for (float s : out)
    if (s > 0.05f) heard.push_back(IndexOf(s));
  ASSERT_EQ(heard.size(), sentSamples) << "samples lost or repeated";
  for (size_t i = 0; i < heard.size(); ++i)
    ASSERT_EQ(heard[i], static_cast<long>(i % kPeriod)) << "out of order at " << i;
}

}  // namespace
