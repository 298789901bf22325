/*
 * Turns text into speech with espeak-ng on a worker thread and plays it, or saves it as WAV, in
 * the order queued. Speak puts a job in jobs_, Work synthesises it and posts to results_, and
 * Update moves finished clips to ready_, from which PlayNext starts one at a time. mutex_ guards
 * the job and result queues, the flags and the counters, while a separate lock serialises
 * espeak-ng. Stop raises a generation number so that a text still being synthesised is discarded
 * when it finishes.
 */
#include "ui/Speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(SpeechQueue)

namespace {

// Not owned: whoever installs a speech object must uninstall it before it dies, as
// SpeechQueue::OnDestroy does.
TextToSpeech* gSpeech = nullptr;

// espeak-ng keeps one global engine: everything below runs under this lock.
std::mutex& EspeakMutex() {
  static std::mutex m;
  return m;
}
int gSampleRate = 0;  // 0: not started; -1: cannot start
// The voice last accepted by espeak-ng, kept so that an unchanged name is not selected again for
// each text.
std::string gVoice;
// Where OnSamples appends; set only while espeak_Synth runs and null otherwise.
std::vector<int16_t>* gOut = nullptr;

// espeak-ng calls this repeatedly with chunks of one text, and with a null wav at the end.
// Returning 0 lets the synthesis go on.
int OnSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav && count > 0 && gOut) gOut->insert(gOut->end(), wav, wav + count);
  return 0;
}

// Writes the low byte first whatever the host's byte order, as WAV requires: 0x1234 goes out as 34
// 12.
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

TextToSpeech* Speech() {
  return gSpeech;
}
void SetSpeech(TextToSpeech* speech) {
  gSpeech = speech;
}
void StopAllSpeech() {
  if (gSpeech) gSpeech->Stop();
}

std::string SpeakableText(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, compare
  // below 0x20 and turn into spaces.
  for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  if (out.size() > maxBytes) {
    // Example: "abcé" is 5 bytes and the limit is 4. out[4] is the second byte of é, so cut drops
    // to 3, where the sequence starts, and "abc" remains.
    size_t cut = maxBytes;
    // Back up to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

bool SynthesizeSpeech(std::string_view text, const std::string& voice, int wordsPerMinute,
                      SpeechPcm& out, std::string* error) {
  // Held for the whole synthesis, because the g-variables and espeak-ng's voice and rate are
  // shared by all callers.
  std::lock_guard lock(EspeakMutex());
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (gSampleRate == 0) {
    // Synchronous output: espeak-ng hands the samples to the callback and
    // returns when the text is done; it opens no audio device of its own.
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    // A failed start is remembered as -1, so later calls fail at once instead of initialising
    // again.
    gSampleRate = rate > 0 ? rate : -1;
    if (rate > 0) espeak_SetSynthCallback(OnSamples);
  }
  if (gSampleRate < 0) return fail("espeak-ng cannot start (no voice data?)");
  if (voice != gVoice) {
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return fail("unknown voice " + voice);
    // Recorded only after success, so a rejected name is tried, and reported, again on the next
    // call.
    gVoice = voice;
  }
  espeak_SetParameter(espeakRATE,
                      std::clamp(wordsPerMinute, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
  out.sampleRate = gSampleRate;
  out.samples.clear();
  // A string_view need not end in a NUL. The copy does, and the size passed below counts that
  // terminator.
  const std::string owned(text);
  gOut = &out.samples;
  espeak_ERROR result = espeak_Synth(owned.c_str(), owned.size() + 1, 0, POS_CHARACTER, 0,
                                     espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
  gOut = nullptr;
  if (result != EE_OK) return fail("espeak-ng refused the text");
  return true;
}

bool WriteWav(const std::string& path, const SpeechPcm& pcm) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Two bytes per sample: 22050 samples give 44100 data bytes. The RIFF size below leaves out its
  // own first 8 bytes, hence 36 + 44100 = 44136.
  const auto dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(pcm.sampleRate));
  Put32(out, static_cast<uint32_t>(pcm.sampleRate * 2));
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  for (int16_t s : pcm.samples) Put16(out, static_cast<uint16_t>(s));
  return static_cast<bool>(out);
}

engine::AudioClipRef SpeechClip(const SpeechPcm& pcm, std::string name) {
  // Null tells Update that there is nothing to play, so an empty result never reaches the audio
  // source.
  if (pcm.sampleRate <= 0 || pcm.samples.empty()) return nullptr;
  auto clip =
      std::make_shared<engine::AudioClip>(std::move(name), 1, pcm.sampleRate, pcm.samples.size());
  std::vector<float> data(pcm.samples.size());
  // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
  for (size_t i = 0; i < data.size(); ++i) data[i] = pcm.samples[i] / 32768.0f;
  clip->SetData(data.data(), data.size(), 0);
  return clip;
}

// ------------------------------------------------------------ SpeechQueue ---

SpeechQueue::SpeechQueue() = default;

SpeechQueue::~SpeechQueue() {
  // A std::thread destroyed while joinable ends the program. StopWorker can run again after
  // OnDestroy because it joins only a joinable thread.
  StopWorker();
}

void SpeechQueue::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "voice", voice);
  ui::ReadProperty(p, "wordsPerMinute", wordsPerMinute);
  ui::ReadProperty(p, "wavFolder", wavFolder);
}

void SpeechQueue::Awake() {
  source_ = GetComponent<engine::AudioSource>();
  if (!source_) source_ = gameObject()->AddComponent<engine::AudioSource>();
  // Set before the thread starts, since Work reads it without any other synchronisation.
  engine_ = &engine();
  if (!Speech()) SetSpeech(this);
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void SpeechQueue::OnDestroy() {
  StopWorker();
  if (Speech() == this) SetSpeech(nullptr);
}

void SpeechQueue::StopWorker() {
  {
    // quit_ changes under the lock so the worker cannot miss the wake-up between testing its
    // condition and sleeping. The lock is released before join, because the worker needs it to
    // finish its current job; holding it would deadlock.
    std::lock_guard lock(mutex_);
    quit_ = true;
    jobs_.clear();
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void SpeechQueue::Speak(const std::string& text) {
  std::string speakable = SpeakableText(text, maxTextBytes);
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    // Voice, rate and folder are copied into the job, so later changes affect only texts queued
    // afterwards and the worker never reads the public fields.
    jobs_.push_back(
        {generation_, ++serial_, std::move(speakable), voice, wordsPerMinute, wavFolder});
  }
  cv_.notify_all();
}

void SpeechQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    // The running synthesis is not interrupted. If its job carries generation 3 and this makes it
    // 4, Work drops the result on the mismatch.
    ++generation_;
    jobs_.clear();
    results_.clear();
  }
  ready_.clear();
  if (source_ && !source_->destroyed()) source_->Stop();
}

bool SpeechQueue::IsSpeaking() const {
  {
    // The worker moves a text between these stages under the same lock, so it is never missed
    // halfway. The rest is main-thread state, so call this from the main thread.
    std::lock_guard lock(mutex_);
    if (!jobs_.empty() || busy_ || !results_.empty()) return true;
  }
  return !ready_.empty() || (source_ && !source_->destroyed() && source_->isPlaying());
}

bool SpeechQueue::WaitSynthesised(double seconds) {
  std::unique_lock lock(mutex_);
  // True means synthesised, not heard: results may still wait for Update to collect them.
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [this] { return jobs_.empty() && !busy_; });
}

// Worker thread: takes jobs in order, synthesises them, hands the results
// back for the main thread and wakes its loop.
void SpeechQueue::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    cv_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
    if (quit_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking, so a job taken from the queue is still seen as pending by IsSpeaking
    // and WaitSynthesised.
    busy_ = true;
    // Synthesis and file writing run unlocked, so Speak and Stop do not have to wait for them.
    lock.unlock();
    const std::string& folder = job.wavFolder;

    Result result{job.generation, job.text, {}, {}, false};
    std::string error;
    result.ok = SynthesizeSpeech(job.text, job.voice, job.wordsPerMinute, result.pcm, &error);
    if (!result.ok) {
      ExtentionMethods::Log("TTS : " + error);
    } else if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      char name[32];
      // Four digits are a minimum: serial 7 gives speech-0007.wav, 12345 gives speech-12345.wav.
      // The longest 64-bit serial has 20 digits, which fills the 32 bytes exactly with the
      // terminator.
      std::snprintf(name, sizeof name, "speech-%04llu.wav",
                    static_cast<unsigned long long>(job.serial));
      result.file = (std::filesystem::path(folder) / name).string();
      if (!WriteWav(result.file, result.pcm)) {
        ExtentionMethods::Log("TTS : cannot write " + result.file);
        result.file.clear();
        result.ok = false;
      }
    }

    lock.lock();
    busy_ = false;
    if (result.generation == generation_ && !quit_) results_.push_back(std::move(result));
    idle_.notify_all();
    if (engine_) engine_->Wake();
  }
}

void SpeechQueue::Update() {
  std::deque<Result> arrived;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short; clips are then built without holding up the worker.
    arrived.swap(results_);
  }
  for (auto& r : arrived) {
    if (!r.ok) continue;
    if (!r.file.empty()) {
      written_.push_back(r.file);
      spokenTexts_.push_back(r.text);
      continue;
    }
    if (auto clip = SpeechClip(r.pcm, "Speech")) ready_.emplace_back(r.text, std::move(clip));
  }
  // Runs on each Update, even with no new results, because this is how the next text starts once
  // the previous one has ended.
  PlayNext();
}

void SpeechQueue::PlayNext() {
  if (ready_.empty() || !source_ || source_->isPlaying()) return;
  auto [text, clip] = std::move(ready_.front());
  ready_.pop_front();
  source_->clip = clip;
  source_->loop = false;
  source_->Play();
  spokenTexts_.push_back(text);
}

}  // namespace kalvora
