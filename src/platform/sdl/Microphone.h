// Microphone capture: the default (or a named) capture device at a chosen
// sample rate, mono float samples handed to the main thread through the
// engine's inbox, in the order they were recorded. The voice chat records
// through the interface; the SDL backend fills it, or a recording played in
// step with the engine's clock.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace kalvora::sdl {

class Microphone {
 public:
  // Main thread: a block of samples in -1..1, mono, at sampleRate().
  using SamplesFn = std::function<void(std::vector<float>&& samples)>;
  virtual ~Microphone() = default;
  virtual std::vector<std::string> Devices() = 0;
  // "" is the default device. False (with the reason logged) when it cannot start.
  virtual bool Start(const std::string& device, int sampleRate, SamplesFn onSamples) = 0;
  virtual void Stop() = 0;
  virtual bool IsRecording() const = 0;
  virtual int sampleRate() const = 0;
};

class SdlMicrophone final : public Microphone {
 public:
  explicit SdlMicrophone(engine::Engine& engine);
  ~SdlMicrophone() override;
  SdlMicrophone(const SdlMicrophone&) = delete;
  SdlMicrophone& operator=(const SdlMicrophone&) = delete;

  std::vector<std::string> Devices() override;
  bool Start(const std::string& device, int sampleRate, SamplesFn onSamples) override;
  void Stop() override;
  bool IsRecording() const override { return device_ != 0; }
  int sampleRate() const override { return rate_; }

 private:
  static void Callback(void* self, Uint8* stream, int len);  // audio thread
  bool EnsureSubsystem();

  engine::Engine& engine_;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  bool subsystem_ = false;
  // Shared with the blocks in flight, so that a block posted before Stop()
  // is dropped rather than handed to a listener that is gone.
  struct Sink {
    SamplesFn fn;
    bool live = true;
  };
  std::shared_ptr<Sink> sink_;
};

// A microphone that "hears" a recording: from Start on, the recording's
// samples (mono, at the rate asked for) arrive in step with the engine's
// clock, one block per frame, and silence once it is over, as a person would
// speak into a real device. For the headless program (bots and tests speak
// without a sound card) and for tests on the manual clock.
class FileMicrophone final : public Microphone, public engine::EngineSystem {
 public:
  FileMicrophone(engine::Engine& engine, std::vector<float> samples, int sampleRate);
  // A WAV file (PCM 8/16-bit or float, any rate and channels); nullptr (with
  // the reason logged) when it cannot be read.
  static std::unique_ptr<FileMicrophone> FromWav(engine::Engine& engine, const std::string& file);
  ~FileMicrophone() override;
  FileMicrophone(const FileMicrophone&) = delete;
  FileMicrophone& operator=(const FileMicrophone&) = delete;

  std::vector<std::string> Devices() override { return {"file"}; }
  bool Start(const std::string& device, int sampleRate, SamplesFn onSamples) override;
  void Stop() override;
  bool IsRecording() const override { return recording_; }
  int sampleRate() const override { return rate_; }
  // The recording at its own rate.
  const std::vector<float>& recording() const { return source_; }
  int recordingRate() const { return sourceRate_; }

  void OnAudio(engine::Engine& engine) override;
  bool Busy() const override { return recording_; }

 private:
  engine::Engine& engine_;
  std::vector<float> source_;
  int sourceRate_;
  std::vector<float> heard_;  // the recording at rate_
  int rate_ = 0;
  bool recording_ = false;
  double started_ = 0;
  size_t delivered_ = 0;
  SamplesFn fn_;
};

}  // namespace kalvora::sdl
