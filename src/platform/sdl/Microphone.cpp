#include "platform/sdl/Microphone.h"

#include <cstring>

#include "platform/services/Log.h"

namespace kalvora::sdl {

SdlMicrophone::SdlMicrophone(engine::Engine& engine) : engine_(engine) {}

SdlMicrophone::~SdlMicrophone() {
  Stop();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMicrophone::EnsureSubsystem() {
  if (!subsystem_) subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystem_) platform::Log("Microphone", std::string("no audio: ") + SDL_GetError());
  return subsystem_;
}

std::vector<std::string> SdlMicrophone::Devices() {
  std::vector<std::string> out;
  if (!EnsureSubsystem()) return out;
  int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) out.emplace_back(name);
  return out;
}

bool SdlMicrophone::Start(const std::string& device, int sampleRate, SamplesFn onSamples) {
  Stop();
  if (sampleRate <= 0 || !EnsureSubsystem()) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlMicrophone::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to the rate and format asked for.
  device_ = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
  if (!device_) {
    platform::Log("Microphone", std::string("cannot open capture: ") + SDL_GetError());
    return false;
  }
  rate_ = sampleRate;
  sink_ = std::make_shared<Sink>();
  sink_->fn = std::move(onSamples);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlMicrophone::Stop() {
  if (!device_) return;
  // Closing waits for a callback in progress, so none runs after this.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (sink_) sink_->live = false;
  sink_.reset();
}

// Audio thread: copies the block and posts it; nothing else is touched.
void SdlMicrophone::Callback(void* self, Uint8* stream, int len) {
  auto* mic = static_cast<SdlMicrophone*>(self);
  std::vector<float> block(static_cast<size_t>(len) / sizeof(float));
  std::memcpy(block.data(), stream, block.size() * sizeof(float));
  // Written only while the device is closed, so read here without a lock.
  std::shared_ptr<Sink> sink = mic->sink_;
  if (!sink) return;
  mic->engine_.Post([sink, block = std::move(block)]() mutable {
    if (sink->live && sink->fn) sink->fn(std::move(block));
  });
}

}  // namespace kalvora::sdl
