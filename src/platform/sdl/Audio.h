// Sound through SDL2 audio: the engine's sources (one-shot and looping),
// mixed with each source's volume and mute and the master volume, into the
// default output device.
//
// The engine's AudioSource components stay on the main thread. The sink
// hears each Play and Stop; once a frame the output copies every sounding
// source's volume, mute, pause and loop flag, and the runtime's master volume
// and global pause, into the mixer. The device's callback thread reads only
// the mixer's own copies (and the clips' samples).
//
// Where no device can be opened (a machine without sound, CI) SDL's "dummy"
// driver takes the sound and drops it, at the pace of a real device.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Life.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Media.h"

namespace kalvora::sdl {

// The mixing itself, without a device: voices added and changed from the
// main thread, mixed into a float buffer on the audio thread.
class AudioMixer {
 public:
  AudioMixer(int sampleRate, int channels);

  struct SourceState {
    float volume = 1;
    bool mute = false;
    bool paused = false;
    bool loop = false;
  };

  // A source starts its main clip (replacing the one it played) or adds a
  // one-shot at a volume scale.
  void PlayMain(uint64_t source, engine::AudioClipRef clip, const SourceState& state);
  void PlayOneShot(uint64_t source, engine::AudioClipRef clip, float scale,
                   const SourceState& state);
  void Stop(uint64_t source);
  void Update(uint64_t source, const SourceState& state);
  void SetMaster(float volume, bool paused);

  // Audio thread: fills frames * channels interleaved samples (replacing what
  // the buffer held).
  void Mix(float* out, int frames);

  bool Sounding(uint64_t source) const;
  size_t voices() const;
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }

 private:
  struct Voice {
    uint64_t source;
    engine::AudioClipRef clip;
    double position;  // frames of the clip, fractional
    double step;      // clip frames per output frame
    float scale;
    bool main;
    SourceState state;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  float master_ = 1;
  bool paused_ = false;
  int rate_;
  int channels_;
};

class SdlAudioOutput final : public engine::AudioSink, public engine::EngineSystem {
 public:
  // Opens the default output device and becomes the engine's audio sink.
  explicit SdlAudioOutput(engine::Engine& engine);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool open() const { return device_ != 0; }
  // The driver in use ("pulseaudio", "alsa", "dummy" ...).
  const std::string& driver() const { return driver_; }
  AudioMixer* mixer() { return mixer_.get(); }

  void OnPlay(const engine::AudioSource& source, const engine::AudioClipRef& clip, float volume,
              bool oneShot) override;
  void OnStop(const engine::AudioSource& source) override;
  void OnAudio(engine::Engine& engine) override;

 private:
  static void Callback(void* self, Uint8* stream, int len);
  uint64_t Track(const engine::AudioSource& source);

  engine::Engine& engine_;
  SDL_AudioDeviceID device_ = 0;
  std::string driver_;
  std::unique_ptr<AudioMixer> mixer_;
  struct Tracked {
    uint64_t id;
    engine::Ref<engine::AudioSource> source;
  };
  std::vector<Tracked> tracked_;
  uint64_t nextId_ = 1;
  bool subsystem_ = false;
};

}  // namespace kalvora::sdl
