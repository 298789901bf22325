// Microphone capture: the default (or a named) capture device at a chosen
// sample rate, mono float samples handed to the main thread through the
// engine's inbox, in the order they were recorded. The voice chat records
// through the interface; the SDL backend fills it.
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

}  // namespace kalvora::sdl
