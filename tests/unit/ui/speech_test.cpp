/*
 * Tests speech from text to sound: cleaning the text, synthesising samples, and the queue that
 * speaks texts in turn. Real synthesis runs, so results are judged by plausible length and
 * loudness and not by exact samples. The queue is tried in two ways, writing WAV files to a folder
 * and playing through an audio sink that records each start. In both, a test waits for synthesis
 * and then steps the world, because playback moves on with its frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "support/Files.h"
#include "ui/Presentation.h"
#include "ui/Speech.h"

using namespace kalvora;
using namespace kalvora::engine;
namespace fs = std::filesystem;

namespace {

// Root mean square, a measure of loudness: {0.5, -0.5} gives 0.5, while silence and an empty clip
// give 0.
double Rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Counts runs of characters between spaces, commas and full stops, so "Welcome, Asha." gives 2.
// Other punctuation counts as part of a word, even standing alone.
size_t Words(const std::string& text) {
  size_t n = 0;
  bool in = false;
  for (char c : text) {
    bool letter = c != ' ' && c != ',' && c != '.';
    if (letter && !in) ++n;
    in = letter;
  }
  return n;
}

// Speech of n words at 165 words a minute lasts about n * 0.36 s, plus the
// pause at the end; allow a wide margin either way.
void ExpectPlausibleLength(double seconds, const std::string& text) {
  // For the two words of "Welcome Asha" the length must lie between 0.3 and 2.8 seconds.
  const double words = static_cast<double>(Words(text));
  EXPECT_GT(seconds, words * 0.15) << text;
  EXPECT_LT(seconds, words * 0.9 + 1.0) << text;
}

TEST(SpeechText, ControlCharactersAndLongTextsAreMadeSafe) {
  EXPECT_EQ(SpeakableText("Welcome\nAsha\t!", 100), "Welcome Asha !");
  // The limit counts bytes, not characters, which the three-byte letter below brings out: 2 + 3
  // bytes fit a limit of 5 but not of 4.
  EXPECT_EQ(SpeakableText("abcdef", 4), "abcd");
  // "आ" is three bytes: a cut inside it backs up to its start.
  EXPECT_EQ(SpeakableText("ab\u0906", 4), "ab");
  EXPECT_EQ(SpeakableText("ab\u0906", 5), "ab\u0906");
}

TEST(SpeechSynthesis, RealSpeechOfAPlausibleLength) {
  SpeechPcm pcm;
  std::string error;
  ASSERT_TRUE(SynthesizeSpeech("Welcome Asha", "en", 165, pcm, &error)) << error;
  EXPECT_EQ(pcm.sampleRate, 22050);
  ExpectPlausibleLength(pcm.seconds(), "Welcome Asha");
  int peak = 0;
  // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
  for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Full scale is 32767, so this asks for a clearly audible peak and rules out silence or faint
  // noise.
  EXPECT_GT(peak, 3000);

  SpeechPcm longer;
  const std::string text = "Welcome to the table, Asha. Good luck with your cards tonight.";
  ASSERT_TRUE(SynthesizeSpeech(text, "en", 165, longer, &error)) << error;
  ExpectPlausibleLength(longer.seconds(), text);
  // Eleven words against two; asking for just double leaves room for pauses and pace.
  EXPECT_GT(longer.seconds(), pcm.seconds() * 2);

  SpeechPcm hindi;  // the other voices are there too
  ASSERT_TRUE(SynthesizeSpeech("नमस्ते", "hi", 165, hindi, &error)) << error;
  EXPECT_GT(hindi.seconds(), 0.2);
}

TEST(SpeechSynthesis, AnUnknownVoiceFails) {
  SpeechPcm pcm;
  std::string error;
  EXPECT_FALSE(SynthesizeSpeech("Hello", "no-such-voice", 165, pcm, &error));
  EXPECT_NE(error.find("no-such-voice"), std::string::npos);
  // The same buffers are used again after the failure, to show that an unknown voice does not
  // spoil later calls.
  EXPECT_TRUE(SynthesizeSpeech("Hello", "en", 165, pcm, &error)) << error;
}

TEST(SpeechQueueWav, EachTextIsWrittenAsRealSpeechInOrder) {
  const kalvora::testing::TempDir folder;
  TestWorld world;
  SpeechQueue* queue = Presentation::CreateSpeechQueue(world.engine(), folder.path().string());
  ASSERT_EQ(Speech(), queue);
  const std::vector<std::string> texts = {"Welcome to the table, Asha",
                                          "Ravi wins the pot with a pure sequence"};
  for (const auto& t : texts) Speech()->Speak(t);
  // Waits up to 60 for the synthesis alone; the frame after it gives the queue its turn to act on
  // the results.
  ASSERT_TRUE(queue->WaitSynthesised(60));
  world.Frames(1);
  ASSERT_EQ(queue->writtenFiles().size(), 2u);
  EXPECT_EQ(queue->spokenTexts(), texts);
  // Starting at 0, the first clip need only have some length; the second text has eight words
  // against five and must last longer.
  double previous = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& file = queue->writtenFiles()[i];
    EXPECT_EQ(fs::path(file).filename(), "speech-000" + std::to_string(i + 1) + ".wav");
    AudioClipRef clip = Assets::ReadWav(file, "speech");
    ASSERT_NE(clip, nullptr) << file;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    ExpectPlausibleLength(clip->length(), texts[i]);
    EXPECT_GT(Rms(clip->data()), 0.02) << "silent: " << file;
    EXPECT_GT(clip->length(), previous);  // the longer text speaks longer
    previous = clip->length();
  }
  EXPECT_FALSE(queue->IsSpeaking());
  // Destroying the queue's object must also clear the global that Speech() returns, or later
  // callers would hold a dead pointer.
  world.engine().DestroyImmediate(queue->gameObject());
  EXPECT_EQ(Speech(), nullptr);
}

// Stands in for the sound output and notes when each clip starts and how long it is, which is
// enough to work out overlaps and gaps. engine must be set before the first play, because OnPlay
// reads the clock through it.
class RecordingSink final : public AudioSink {
 public:
  struct Play {
    double at;
    double length;
  };
  std::vector<Play> plays;
  int stops = 0;
  const Engine* engine = nullptr;
  void OnPlay(const AudioSource&, const AudioClipRef& clip, float, bool) override {
    plays.push_back({engine->time().realtimeSinceStartup, clip->length()});
  }
  void OnStop(const AudioSource&) override { ++stops; }
};

class SpeechQueuePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    sink.engine = &world.engine();
    UiRuntime::Of(world.engine()).SetAudioSink(&sink);
    queue = Presentation::CreateSpeechQueue(world.engine());
  }
  // The sink is declared after world and so is destroyed before it; the runtime has to let go of
  // it here. The queue goes first, while its sink is still attached.
  void TearDown() override {
    world.engine().DestroyImmediate(queue->gameObject());
    UiRuntime::Of(world.engine()).SetAudioSink(nullptr);
  }
  TestWorld world;
  RecordingSink sink;
  SpeechQueue* queue = nullptr;
};

TEST_F(SpeechQueuePlay, QueuedTextsAreSpokenOneAfterAnother) {
  queue->Speak("Welcome Asha");
  queue->Speak("Welcome Ravi");
  // Already true before any sound exists, so waiting texts count as speaking.
  EXPECT_TRUE(queue->IsSpeaking());
  ASSERT_TRUE(queue->WaitSynthesised(60));
  world.Frames(1);
  // Both texts are ready by now, yet only one may have started.
  ASSERT_EQ(sink.plays.size(), 1u);
  EXPECT_TRUE(queue->voiceSource()->isPlaying());
  EXPECT_EQ(queue->spokenTexts(), (std::vector<std::string>{"Welcome Asha"}));
  // The frame limit makes a stuck queue fail the test instead of hanging it.
  for (int i = 0; i < 600 && queue->IsSpeaking(); ++i) world.Frames(1);
  EXPECT_FALSE(queue->IsSpeaking());
  ASSERT_EQ(sink.plays.size(), 2u);
  // The second starts only once the first has been heard to its end.
  EXPECT_GE(sink.plays[1].at, sink.plays[0].at + sink.plays[0].length - 1e-6);
  // The gap is bounded as well: if the first starts at 0.1 and lasts 0.8, the second must start
  // between 0.9 and 1.0.
  EXPECT_LT(sink.plays[1].at, sink.plays[0].at + sink.plays[0].length + 0.1);
  ExpectPlausibleLength(sink.plays[0].length, "Welcome Asha");
}

TEST_F(SpeechQueuePlay, StopSilencesAndDropsTheQueue) {
  queue->Speak("Welcome Asha");
  queue->Speak("Welcome Ravi");
  queue->Speak("Welcome Meera");
  // All three are ready before the stop, so this part covers dropping finished speech that is
  // waiting its turn.
  ASSERT_TRUE(queue->WaitSynthesised(60));
  world.Frames(1);
  ASSERT_TRUE(queue->voiceSource()->isPlaying());
  StopAllSpeech();
  EXPECT_FALSE(queue->voiceSource()->isPlaying());
  EXPECT_FALSE(queue->IsSpeaking());
  // Long enough for a second text to start if the stop had left it in the queue.
  world.Advance(5);
  EXPECT_EQ(sink.plays.size(), 1u);

  // A text still being made when the stop comes is dropped too.
  queue->Speak("Good luck everyone at this table tonight");
  queue->Stop();
  // The wait must still succeed after a stop, and the count of plays staying at 1 shows that the
  // late result was not spoken.
  ASSERT_TRUE(queue->WaitSynthesised(60));
  world.Advance(1);
  EXPECT_EQ(sink.plays.size(), 1u);
  EXPECT_FALSE(queue->IsSpeaking());
}

}  // namespace
