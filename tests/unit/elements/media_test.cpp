/*
 * Tests sound, animation and particles by moving a headless world in steps of 0.1 s, so lengths
 * and positions can be checked without a device or a screen. Sources report what they play to a
 * recording sink. Another group of tests builds WAV files in memory, writes them to a temporary
 * folder and reads them back, with their samples or for their length only. Several tests also ask
 * whether the runtime is still busy, that is, whether something is running whose end needs more
 * frames.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "support/Files.h"

using namespace kalvora::engine;

namespace {

// Notes each start as the clip's name and the volume in percent, with "once" for a one-shot, so a
// whole run compares as a list of strings.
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
  // The clip lasts 500 / 1000 = 0.5 s, so it still plays at 0.3 s and has ended at 0.6 s.
  world.Advance(0.3);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.3, 1e-9);
  world.Advance(0.3);
  EXPECT_FALSE(src->isPlaying());
  src->loop = true;
  src->Play();
  src->PlayOneShot(clip, 0.4f);
  // The loop has wrapped once, 0.7 - 0.5 = 0.2 s, while the one-shot of 0.5 s is over and gone
  // from the list.
  world.Advance(0.7);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.2, 1e-9);
  EXPECT_TRUE(src->oneShots().empty());
  // The one-shot's volume is scaled by the source's: 0.5 x 0.4 gives 20 percent.
  EXPECT_EQ(rec.played, (std::vector<std::string>{"beep 50", "beep 50", "beep once 20"}));
  world.engine().DestroyImmediate(src->gameObject());
  // Only destroying the source while it played counts as a stop; the clip that ran out earlier
  // reported none.
  EXPECT_EQ(rec.stops, 1);
}

TEST(MediaTest, ClipsAreWritableAtAnOffsetAndWrap) {
  AudioClip clip("ring", 1, 8000, 4);
  const float in[] = {0.1f, 0.2f, 0.3f, 2.0f};
  // Written from index 2 in a clip of 4, the first two values land at 2 and 3 and the others wrap
  // to 0 and 1. The 2.0 is held to 1.0.
  clip.SetData(in, 4, 2);
  EXPECT_EQ(clip.data(), (std::vector<float>{0.3f, 1.0f, 0.1f, 0.2f}));
  float out[3];
  // Reading wraps in the same way: index 3, then 0 and 1.
  clip.GetData(out, 3, 3);
  EXPECT_EQ(out[0], 0.2f);
  EXPECT_EQ(out[1], 0.3f);
  EXPECT_EQ(out[2], 1.0f);
}

TEST(MediaTest, AnimatorStatesTriggersAndClipEnds) {
  TestWorld world(0.1);
  auto* a = world.engine().CreateObject("A")->AddComponent<Animator>();
  // A state has a name, a length in seconds, whether it loops, and the state that follows its end.
  // A transition goes from one state, or from any with "*", on a trigger or on a flag having the
  // given value.
  a->states = {{"Idle", 2, true, ""}, {"Wave", 1, false, "Idle"}, {"Open", 0.5, false, ""}};
  a->transitions = {{"*", "Wave", "wave", "", true}, {"Idle", "Open", "", "open", true}};
  a->Play("Idle");
  std::vector<std::string> ends;
  a->onClipEnd.Add([&](const std::string& s) { ends.push_back(s); });
  world.Advance(2.5);
  EXPECT_EQ(a->currentState(), "Idle");
  // 2.5 s into a loop of 2 s is a quarter of the second round.
  EXPECT_NEAR(a->normalizedTime(), 0.25, 1e-6);
  a->SetTrigger("wave");
  EXPECT_EQ(a->currentState(), "Wave");
  a->speed = 2;
  // At double speed half a second covers the whole 1 s of "Wave", which then passes on to "Idle".
  // The earlier wrap of the looping "Idle" raised no clip end.
  world.Advance(0.5);
  EXPECT_EQ(ends, (std::vector<std::string>{"Wave"}));
  EXPECT_EQ(a->currentState(), "Idle");
  a->SetBool("open", true);
  EXPECT_EQ(a->currentState(), "Open");
  world.Advance(2);  // "Open" rests at its end: one clip-end, then quiet
  EXPECT_EQ(ends, (std::vector<std::string>{"Wave", "Open"}));
  EXPECT_TRUE(a->atEnd());
  // A state resting at its end has nothing left to wait for, so it asks for no more frames.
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
    // No frame is advanced between the cases: Busy answers from the state as set here, so the wave
    // and the music never run out and no case affects the next.
    ui.loopsNeedFrames = c.loopsNeedFrames;
    walk->Play(c.walking ? "Walk" : "Wave");
    walk->speed = c.speed;
    music->loop = c.musicLoops;
    EXPECT_EQ(ui.Busy(), c.busy) << c.loopsNeedFrames << c.walking << c.musicLoops << c.speed;
  }
}

// A WAV file: format, then optional chunks, then the sample bytes.
std::string Wav(int format, int channels, int rate, int bits, const std::string& samples,
                const std::string& extraChunk = "", size_t dataSizeField = SIZE_MAX) {
  // Writes the low `n` bytes of a number, lowest first, as WAV fields are stored.
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  std::string fmt = le(static_cast<uint32_t>(format), 2) + le(static_cast<uint32_t>(channels), 2) +
                    le(static_cast<uint32_t>(rate), 4) +
                    le(static_cast<uint32_t>(rate * channels * bits / 8), 4) +
                    le(static_cast<uint32_t>(channels * bits / 8), 2) +
                    le(static_cast<uint32_t>(bits), 2);
  // SIZE_MAX means "use the true size"; any other value is written as it is, so that a file can
  // claim more data than it holds.
  const auto dataSize =
      static_cast<uint32_t>(dataSizeField == SIZE_MAX ? samples.size() : dataSizeField);
  std::string body = "WAVEfmt " + le(16, 4) + fmt + extraChunk + "data" + le(dataSize, 4) + samples;
  // The RIFF size counts what follows it, without the 8 bytes of the tag and the size itself.
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// Splits each sample by shifts, so the bytes come out in file order on any machine; the mask drops
// the sign bits the shift brings in.
std::string Pcm16(const std::vector<int16_t>& v) {
  std::string out;
  for (int16_t x : v) {
    out.push_back(static_cast<char>(x & 0xFF));
    out.push_back(static_cast<char>((x >> 8) & 0xFF));
  }
  return out;
}

// Copies the bits unchanged, so the samples read back can be compared for exact equality.
std::string Floats(const std::vector<float>& v) {
  std::string out(v.size() * 4, '\0');
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// With samples or without, a clip has the length of its file; without, it
// holds nothing and reads as silence.
TEST(MediaTest, WavFilesReadWithTheirSamplesOrTheirLengthOnly) {
  const kalvora::testing::TempDir dir;
  std::vector<int16_t> stereo;
  // The values run from -15000 to 14999, within 16 bits. 20000 samples in two channels make 10000
  // frames.
  for (int i = 0; i < 20000; ++i) stereo.push_back(static_cast<int16_t>((i * 37) % 30000 - 15000));
  std::vector<float> three;  // three channels: blocks must keep whole frames
  for (int i = 0; i < 3 * 7001; ++i) three.push_back(static_cast<float>(i % 101) / 101.f);
  // 8-bit samples are unsigned around 128, so 0x80 reads as 0, 0xff as 127/128 and 0x40 as -0.5.
  // The extra chunk in the first case has an odd size of 3 and a padding byte, which the reader
  // must skip to find the data. The short file claims 600 bytes but has 6, which makes 3 frames. A
  // case with 0 channels expects no clip at all.
  struct Case {
    std::string name, bytes;
    int channels, rate;
    size_t frames;
    std::vector<float> expect;  // all samples; empty: no clip
  } cases[] = {
      {"stereo16",
       Wav(1, 2, 8000, 16, Pcm16(stereo), "LIST" + std::string("\x03\0\0\0abc\0", 8)),
       2,
       8000,
       10000,
       {}},
      {"mono8",
       Wav(1, 1, 11025, 8, std::string("\x80\xff\x00\x40", 4)),
       1,
       11025,
       4,
       {0.f, 127 / 128.f, -1.f, -0.5f}},
      {"float3", Wav(3, 3, 48000, 32, Floats(three)), 3, 48000, 7001, three},
      // A data chunk that says it is longer than the file: what is there.
      {"short",
       Wav(1, 1, 1000, 16, Pcm16({1000, -1000, 2000}), "", 600),
       1,
       1000,
       3,
       {1000 / 32768.f, -1000 / 32768.f, 2000 / 32768.f}},
      {"adpcm", Wav(2, 1, 8000, 4, "abcd"), 0, 0, 0, {}},
      {"text", "RIFF plain text, not a wave", 0, 0, 0, {}},
  };
  // Filled in here because the table cannot spell out 20000 values; 16-bit samples are scaled by
  // 32768.
  for (auto& s : stereo) cases[0].expect.push_back(s / 32768.f);
  for (const Case& c : cases) {
    const std::string file = dir.File(c.name + ".wav");
    kalvora::testing::WriteFile(file, c.bytes);
    AudioClipRef whole = Assets::ReadWav(file, c.name);
    AudioClipRef lengthOnly = Assets::ReadWav(file, c.name, false);
    if (c.channels == 0) {
      EXPECT_EQ(whole, nullptr) << c.name;
      EXPECT_EQ(lengthOnly, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(whole, nullptr) << c.name;
    ASSERT_NE(lengthOnly, nullptr) << c.name;
    // Both ways of loading must agree on the format and on the number of frames.
    for (const AudioClipRef& clip : {whole, lengthOnly}) {
      EXPECT_EQ(clip->channels(), c.channels) << c.name;
      EXPECT_EQ(clip->frequency(), c.rate) << c.name;
      EXPECT_EQ(clip->samples(), c.frames) << c.name;
    }
    EXPECT_EQ(whole->data(), c.expect) << c.name;
    // size() counts the samples held in memory, while samples() above still gives the length of
    // the file.
    EXPECT_EQ(lengthOnly->size(), 0u) << c.name;
    // Filled with ones first, so the zeros checked below must have been written by GetData and not
    // just left there.
    std::vector<float> read(8, 1.f);
    lengthOnly->GetData(read.data(), read.size(), 0);
    EXPECT_EQ(read, std::vector<float>(8, 0.f)) << c.name;
  }
}

// A program that plays no sound loads its clips for their lengths: a sound
// still plays, and ends, when it would.
TEST(MediaTest, ClipsLoadedForTheirLengthStillPlayToTheirEnd) {
  const kalvora::testing::TempDir dir;
  std::filesystem::create_directories(dir / "Sounds");
  kalvora::testing::WriteFile(dir.File("Sounds/Beep.wav"),
                              Wav(1, 1, 1000, 16, Pcm16(std::vector<int16_t>(700, 5000))));
  Assets::SetRoots({dir.path().string()});
  Assets::ClearCache();
  // Assets holds its roots, cache and this switch for the whole program, so each is put back
  // before the first ASSERT, which would leave the test on failure.
  Assets::KeepAudioSamples(false);
  AudioClipRef clip = Assets::LoadAudio("Sounds\\Beep");
  Assets::KeepAudioSamples(true);
  // Without clearing, the second load could get the cached clip that has no samples.
  Assets::ClearCache();
  AudioClipRef heard = Assets::LoadAudio("Sounds/Beep");
  Assets::SetRoots({});
  Assets::ClearCache();
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(clip->size(), 0u);
  EXPECT_EQ(heard->size(), 700u);
  // Both last 700 / 1000 = 0.7 s, whether or not the samples were kept.
  EXPECT_DOUBLE_EQ(clip->length(), heard->length());

  TestWorld world(0.1);
  auto* src = world.engine().CreateObject("S")->AddComponent<AudioSource>();
  src->clip = clip;
  src->Play();
  // 0.6 s is short of the 0.7 s and the sound still keeps the runtime busy; at 0.8 s it is over,
  // though no sample was ever held.
  world.Advance(0.6);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_TRUE(UiRuntime::Of(world.engine()).Busy());
  world.Advance(0.2);
  EXPECT_FALSE(src->isPlaying());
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
  // At 0.7 s the 0.5 s of emission are over. The effect as a whole ends only when its last
  // particles have died, which the next second allows for.
  EXPECT_FALSE(p->isEmitting());
  world.Advance(1);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 0);
  p->Play();
  world.Advance(0.2);
  p->Stop();
  // Stop ends the emission and Clear removes the particles still alive, so the effect is over at
  // the next step instead of after their lifetime.
  p->Clear();
  world.Advance(0.1);
  EXPECT_FALSE(p->isPlaying());
}

}  // namespace
