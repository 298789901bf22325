// Text-to-speech: the queue the game speaks through, a recorder for tests,
// and the desktop's queue on espeak-ng.
//
// The desktop queue is a component on a persistent object. A worker thread
// synthesises the queued texts in order (espeak-ng is one global engine, so
// every call into it is serialised); the main thread picks the results up in
// Update and plays each through the object's audio source when the one
// before has ended, so texts are spoken one after another through the same
// audio output as every other sound. In WAV mode (wavFolder set) each text is
// written to a file there instead of being played.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

class TextToSpeech {
 public:
  virtual ~TextToSpeech() = default;
  // Adds a text to the queue; queued texts are spoken one after another.
  virtual void Speak(const std::string& text) = 0;
  // Stops the text being spoken and drops the rest of the queue.
  virtual void Stop() = 0;
  virtual bool IsSpeaking() const = 0;
};

// The queue the game speaks through; nullptr while none is installed.
TextToSpeech* Speech();
void SetSpeech(TextToSpeech* speech);
// Stops all speech: the application controller calls it when the
// application goes to the background and when it returns.
void StopAllSpeech();

// Keeps what it is asked to say (tests, the tool).
class RecordingTextToSpeech final : public TextToSpeech {
 public:
  std::vector<std::string> spoken;  // every text queued, in order
  int stops = 0;
  void Speak(const std::string& text) override { spoken.push_back(text); }
  void Stop() override { ++stops; }
  bool IsSpeaking() const override { return false; }
};

// Mono 16-bit speech samples.
struct SpeechPcm {
  int sampleRate = 0;
  std::vector<int16_t> samples;
  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
  }
};

// Synthesises a text with espeak-ng; any thread (calls are serialised).
// False, with the reason, when espeak-ng cannot start or the voice is unknown.
bool SynthesizeSpeech(std::string_view text, const std::string& voice, int wordsPerMinute,
                      SpeechPcm& out, std::string* error = nullptr);
// A 16-bit mono PCM WAV file; false when it cannot be written.
bool WriteWav(const std::string& path, const SpeechPcm& pcm);
engine::AudioClipRef SpeechClip(const SpeechPcm& pcm, std::string name);
// What may be handed to the synthesiser: control characters become spaces,
// and the text is cut (at a character boundary) to maxBytes.
std::string SpeakableText(std::string_view text, size_t maxBytes);

// Scene properties: "voice", "wordsPerMinute", "wavFolder".
class SpeechQueue : public engine::Component, public TextToSpeech {
 public:
  std::string voice = "en";
  int wordsPerMinute = 165;
  std::string wavFolder;
  // Texts come from players' names and servers: a long one is cut.
  size_t maxTextBytes = 400;

  SpeechQueue();
  ~SpeechQueue() override;

  void Speak(const std::string& text) override;
  void Stop() override;
  bool IsSpeaking() const override;
  // Blocks until the worker has synthesised everything queued so far
  // (tests, shutdown); false when that takes longer than seconds.
  bool WaitSynthesised(double seconds);
  // The WAV files written so far (WAV mode), in order.
  const std::vector<std::string>& writtenFiles() const { return written_; }
  // The texts that reached the audio output (or a file), in order.
  const std::vector<std::string>& spokenTexts() const { return spokenTexts_; }
  engine::AudioSource* voiceSource() const { return source_; }

  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Job {
    uint64_t generation;
    uint64_t serial;
    std::string text;
    std::string voice;
    int wordsPerMinute;
    std::string wavFolder;
  };
  struct Result {
    uint64_t generation;
    std::string text;
    SpeechPcm pcm;
    std::string file;
    bool ok;
  };
  void Work();
  void StopWorker();
  void PlayNext();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::deque<Result> results_;
  bool busy_ = false;
  bool quit_ = false;
  uint64_t generation_ = 0;
  uint64_t serial_ = 0;
  std::thread worker_;
  engine::Engine* engine_ = nullptr;

  // Main thread only.
  std::deque<std::pair<std::string, engine::AudioClipRef>> ready_;
  engine::AudioSource* source_ = nullptr;
  std::vector<std::string> written_;
  std::vector<std::string> spokenTexts_;
};

}  // namespace kalvora
