#include "platform/sdl/Microphone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/ui/Assets.h"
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

// ------------------------------------------------------- file microphone ---

FileMicrophone::FileMicrophone(engine::Engine& engine, std::vector<float> samples, int sampleRate)
    : engine_(engine), source_(std::move(samples)), sourceRate_(std::max(1, sampleRate)) {
  // Registered for its whole life, so that a listener stopping it from its
  // own block does not change the engine's systems while they are called.
  engine_.AddSystem(this);
}

std::unique_ptr<FileMicrophone> FileMicrophone::FromWav(engine::Engine& engine,
                                                        const std::string& file) {
  engine::AudioClipRef clip = engine::Assets::ReadWav(file, file);
  if (!clip) {
    platform::Log("Microphone", "cannot read the recording " + file);
    return nullptr;
  }
  // Mono: the channels of each frame averaged.
  const auto cc = static_cast<size_t>(clip->channels());
  std::vector<float> mono(clip->samples());
  for (size_t f = 0; f < mono.size(); ++f) {
    float sum = 0;
    for (size_t c = 0; c < cc; ++c) sum += clip->Sample(f * cc + c);
    mono[f] = sum / static_cast<float>(cc);
  }
  return std::make_unique<FileMicrophone>(engine, std::move(mono), clip->frequency());
}

FileMicrophone::~FileMicrophone() {
  Stop();
  engine_.RemoveSystem(this);
}

bool FileMicrophone::Start(const std::string&, int sampleRate, SamplesFn onSamples) {
  Stop();
  if (sampleRate <= 0 || source_.empty()) return false;
  if (sampleRate != rate_) {
    // Linear interpolation to the rate asked for.
    rate_ = sampleRate;
    const double step = static_cast<double>(sourceRate_) / rate_;
    const auto n = static_cast<size_t>(std::floor(static_cast<double>(source_.size()) / step));
    heard_.assign(n, 0.f);
    for (size_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) * step;
      const auto i0 = static_cast<size_t>(x);
      const size_t i1 = std::min(i0 + 1, source_.size() - 1);
      const auto t = static_cast<float>(x - static_cast<double>(i0));
      heard_[i] = source_[i0] + (source_[i1] - source_[i0]) * t;
    }
  }
  fn_ = std::move(onSamples);
  started_ = engine_.time().unscaledTime;
  delivered_ = 0;
  recording_ = true;
  return true;
}

void FileMicrophone::Stop() {
  if (!recording_) return;
  recording_ = false;
  fn_ = nullptr;
}

void FileMicrophone::OnAudio(engine::Engine& engine) {
  if (!recording_) return;
  const auto due = static_cast<size_t>((engine.time().unscaledTime - started_) * rate_);
  if (due <= delivered_) return;
  std::vector<float> block(due - delivered_, 0.f);
  for (size_t i = 0; i < block.size() && delivered_ + i < heard_.size(); ++i)
    block[i] = heard_[delivered_ + i];
  delivered_ = due;
  // The listener may stop the microphone; the block is its own.
  SamplesFn fn = fn_;
  if (fn) fn(std::move(block));
}

}  // namespace kalvora::sdl
