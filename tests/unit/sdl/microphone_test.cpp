/*
 * Feeds a known waveform through SDL's disk audio driver and checks that the microphone delivers
 * it unchanged. The test writes raw floats to a file, points SDL at it through environment
 * variables, then starts recording. Captured blocks reach the callback only as the world's frames
 * run, so the test alternates short sleeps with frames until enough samples have come or the
 * deadline passes. A second test covers starts that must be refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/headless/TestWorld.h"
#include "platform/sdl/Microphone.h"
#include "support/Files.h"

using namespace kalvora;

namespace {

// The "disk" driver records from a file: what the file holds is what the
// microphone hands the main thread, in order, at the rate asked for.
TEST(MicrophoneTest, CapturedSamplesArriveThroughTheInbox) {
  bool disk = false;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (std::string(SDL_GetAudioDriver(i)) == "disk") disk = true;
  if (!disk) GTEST_SKIP() << "SDL has no disk audio driver";
  const kalvora::testing::TempDir dir;
  const std::string in = dir.File("mic-in.raw");
  const std::string out = dir.File("mic-out.raw");
  std::vector<float> voice(16000);
  // A ramp repeating every 200 samples, from -0.5 up to 0.495; sample 50 is -0.25. Neighbouring
  // samples differ, so a dropped or shifted sample shows up in the comparison.
  for (size_t i = 0; i < voice.size(); ++i) voice[i] = static_cast<float>(i % 200) / 200.f - 0.5f;
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(voice.data()),
            static_cast<std::streamsize>(voice.size() * sizeof(float)));
  }
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

  std::vector<float> got;
  bool mainThread = true;
  {
    engine::TestWorld world;
    sdl::SdlMicrophone mic(world.engine());
    ASSERT_TRUE(mic.Start("", 16000, [&](std::vector<float>&& block) {
      // Stays false once a single block arrives off the main thread.
      mainThread = mainThread && world.engine().OnMainThread();
      got.insert(got.end(), block.begin(), block.end());
    }));
    EXPECT_TRUE(mic.IsRecording());
    EXPECT_EQ(mic.sampleRate(), 16000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // 4000 samples are a quarter of a second at 16000 Hz; the deadline keeps a silent device from
    // hanging the test.
    while (got.size() < 4000 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      world.Frames(1);
    }
    mic.Stop();
    EXPECT_FALSE(mic.IsRecording());
    const size_t n = got.size();
    world.Frames(3);  // blocks posted before the stop are dropped
    EXPECT_EQ(got.size(), n);
  }
  // The environment outlives this test, so the driver choice is put back before the assertions
  // below can return early.
  if (saved.empty())
    unsetenv("SDL_AUDIODRIVER");
  else
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  ASSERT_GE(got.size(), 4000u);
  EXPECT_TRUE(mainThread);
  for (size_t i = 0; i < 4000; ++i) ASSERT_FLOAT_EQ(got[i], voice[i]) << i;
}

TEST(MicrophoneTest, AnUnknownDeviceDoesNotStart) {
  engine::TestWorld world;
  sdl::SdlMicrophone mic(world.engine());
  EXPECT_FALSE(mic.Start("no such microphone", 16000, [](std::vector<float>&&) {}));
  EXPECT_FALSE(mic.IsRecording());
  // The default device with a rate of zero is refused as well.
  EXPECT_FALSE(mic.Start("", 0, [](std::vector<float>&&) {}));
}

}  // namespace
