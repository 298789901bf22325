/*
 * Mixes the engine's playing sources into float samples and feeds them to an SDL device. Play and
 * stop calls give each source a numeric id and pass its clip and settings to the mixer; a pass
 * once a frame refreshes those settings and forgets ids that no longer sound. The device callback
 * pulls samples from the same mixer, so the voice list, master volume and pause flag sit behind
 * one mutex. The mixer must exist before the device is unpaused, because the callback uses it
 * unchecked.
 */
#include "platform/sdl/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/services/Log.h"

namespace kalvora::sdl {

// ---------------------------------------------------------------- mixer ---

AudioMixer::AudioMixer(int sampleRate, int channels)
    : rate_(std::max(1, sampleRate)), channels_(std::clamp(channels, 1, 8)) {}

void AudioMixer::PlayMain(uint64_t source, engine::AudioClipRef clip, const SourceState& state) {
  if (!clip || clip->samples() == 0) return;
  std::lock_guard lock(mutex_);
  // A source has at most one main voice; its one-shots play on.
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.source == source && v.main; }),
                voices_.end());
  // The step resamples the clip: one at 24000 Hz on a 48000 Hz output moves 0.5 clip frames per
  // output frame.
  voices_.push_back(
      {source, clip, 0, static_cast<double>(clip->frequency()) / rate_, 1, true, state});
}

void AudioMixer::PlayOneShot(uint64_t source, engine::AudioClipRef clip, float scale,
                             const SourceState& state) {
  if (!clip || clip->samples() == 0) return;
  std::lock_guard lock(mutex_);
  SourceState s = state;
  s.loop = false;
  voices_.push_back(
      {source, clip, 0, static_cast<double>(clip->frequency()) / rate_, scale, false, s});
}

void AudioMixer::Stop(uint64_t source) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.source == source; }),
                voices_.end());
}

void AudioMixer::Update(uint64_t source, const SourceState& state) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.source == source) {
      // A one-shot keeps its own loop flag (false). Taking the source's flag would undo what
      // PlayOneShot set.
      bool loop = v.state.loop;
      v.state = state;
      if (!v.main) v.state.loop = loop;
    }
}

void AudioMixer::SetMaster(float volume, bool paused) {
  std::lock_guard lock(mutex_);
  master_ = std::clamp(volume, 0.f, 1.f);
  paused_ = paused;
}

bool AudioMixer::Sounding(uint64_t source) const {
  std::lock_guard lock(mutex_);
  for (const auto& v : voices_)
    if (v.source == source) return true;
  return false;
}

size_t AudioMixer::voices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::Mix(float* out, int frames) {
  const size_t n = static_cast<size_t>(frames) * channels_;
  // Cleared before the pause check, so a paused mixer puts out silence and not old buffer
  // contents.
  std::fill(out, out + n, 0.f);
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (auto& v : voices_) {
    const engine::AudioClip& data = *v.clip;
    const int cc = v.clip->channels();
    const size_t len = v.clip->samples();
    // A clip with fewer samples than its length calls for is not read. Placing the voice at its
    // end lets the sweep below remove it, unless it is a looping main voice.
    if (len == 0 || data.size() < len * static_cast<size_t>(cc)) {
      v.position = static_cast<double>(len);
      continue;
    }
    const bool silent = v.state.mute || v.state.paused;
    const float gain = master_ * std::clamp(v.state.volume, 0.f, 1.f) * v.scale;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= static_cast<double>(len)) {
        // The remainder is kept so that a loop does not drift: with 100 frames and a step of 1.5,
        // position 100.5 becomes 0.5, not 0.
        if (v.main && v.state.loop)
          v.position = std::fmod(v.position, static_cast<double>(len));
        else
          break;
      }
      if (v.state.paused) break;  // a paused voice keeps its place
      const auto i0 = static_cast<size_t>(v.position);
      // The frame to blend towards. At the last frame a loop blends into frame 0, while other
      // voices repeat the last frame rather than read past the end.
      const size_t i1 = i0 + 1 < len ? i0 + 1 : (v.main && v.state.loop ? 0 : i0);
      const float t = static_cast<float>(v.position - static_cast<double>(i0));
      // A muted voice adds nothing but still moves on, so after unmuting it is heard at the place
      // it would have reached.
      if (!silent) {
        for (int ch = 0; ch < channels_; ++ch) {
          // Mono clips feed every channel; others map channel to channel.
          const int sc = cc == 1 ? 0 : std::min(ch, cc - 1);
          const float a = data.Sample(i0 * cc + sc), b = data.Sample(i1 * cc + sc);
          // Linear blend between two clip frames: samples 0.2 and 0.6 at t = 0.25 give 0.3, then
          // the gain applies.
          out[static_cast<size_t>(f) * channels_ + ch] += (a + (b - a) * t) * gain;
        }
      }
      v.position += v.step;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) {
                                 // A looping main voice may stand past its end here; the next Mix
                                 // wraps it.
                                 return !(v.main && v.state.loop) &&
                                        v.position >= static_cast<double>(v.clip->samples());
                               }),
                voices_.end());
  // Clamped only after all voices are summed: two at 0.7 make 1.4, which goes out as 1.
  for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

// --------------------------------------------------------------- device ---

namespace {

// The device may change the rate and channel count, and have reports what it chose. The format may
// not change, so the callback can count on float samples.
bool OpenDevice(SDL_AudioDeviceID& device, SDL_AudioSpec& have, SDL_AudioCallback cb, void* self) {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = cb;
  want.userdata = self;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  return device != 0;
}

}  // namespace

SdlAudioOutput::SdlAudioOutput(engine::Engine& engine) : engine_(engine) {
  SDL_AudioSpec have{};
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  subsystem_ = ok;
  if (ok) ok = OpenDevice(device_, have, &SdlAudioOutput::Callback, this);
  if (!ok) {
    platform::Log("Audio", std::string("no sound device (") + SDL_GetError() +
                               "); sound goes to the dummy driver");
    // SDL picks its driver when the audio subsystem starts, so it is shut down and started again
    // for the new setting to count.
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    // Only this process's choice of driver: nothing outside it reads this.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ok = subsystem_ && OpenDevice(device_, have, &SdlAudioOutput::Callback, this);
  }
  if (!ok) {
    platform::Log("Audio", std::string("audio off: ") + SDL_GetError());
    // Made even without a device, so OnPlay, OnStop and OnAudio need no null check.
    mixer_ = std::make_unique<AudioMixer>(48000, 2);
  } else {
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    mixer_ = std::make_unique<AudioMixer>(have.freq, have.channels);
    // SDL opens devices paused. The callback starts only now, with mixer_ in place.
    SDL_PauseAudioDevice(device_, 0);
  }
  auto& ui = engine::UiRuntime::Of(engine_);
  ui.SetAudioSink(this);
  engine_.AddSystem(this);
}

SdlAudioOutput::~SdlAudioOutput() {
  engine_.RemoveSystem(this);
  auto& ui = engine::UiRuntime::Of(engine_);
  if (ui.audioSink() == this) ui.SetAudioSink(nullptr);
  // Closing the device ends the callbacks, so it must come before the members, mixer_ among them,
  // are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Audio thread.
void SdlAudioOutput::Callback(void* self, Uint8* stream, int len) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // len is in bytes: 8192 bytes of stereo float are 1024 frames.
  const int frames = len / static_cast<int>(sizeof(float) * out->mixer_->channels());
  out->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
}

namespace {
AudioMixer::SourceState StateOf(const engine::AudioSource& s) {
  return {s.volume, s.mute, s.isPaused(), s.loop};
}
}  // namespace

// Returns the id of a source already tracked, or gives it the next one. Ids count up and are not
// reused, so voices left under an old id cannot pass for those of a newer source.
uint64_t SdlAudioOutput::Track(const engine::AudioSource& source) {
  for (auto& t : tracked_)
    if (t.source.get() == &source) return t.id;
  // The sink is handed a const source; its life token is what is kept.
  auto& s = const_cast<engine::AudioSource&>(source);
  tracked_.push_back({nextId_++, s.refAs<engine::AudioSource>()});
  return tracked_.back().id;
}

void SdlAudioOutput::OnPlay(const engine::AudioSource& source, const engine::AudioClipRef& clip,
                            float, bool oneShot) {
  const uint64_t id = Track(source);
  if (oneShot) {
    // The scale comes from the newest entry in the source's one-shot list, or is 1 when that list
    // is empty.
    float scale = source.oneShots().empty() ? 1 : source.oneShots().back().volume;
    mixer_->PlayOneShot(id, clip, scale, StateOf(source));
  } else {
    mixer_->PlayMain(id, clip, StateOf(source));
  }
}

void SdlAudioOutput::OnStop(const engine::AudioSource& source) {
  for (auto it = tracked_.begin(); it != tracked_.end(); ++it)
    if (it->source.get() == &source) {
      mixer_->Stop(it->id);
      tracked_.erase(it);
      return;
    }
}

void SdlAudioOutput::OnAudio(engine::Engine& e) {
  auto& ui = engine::UiRuntime::Of(e);
  mixer_->SetMaster(ui.masterVolume, ui.audioPaused);
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    engine::AudioSource* s = it->source.get();
    if (!s) {
      // Destroyed without a stop (its clip had ended as far as it knew).
      mixer_->Stop(it->id);
      it = tracked_.erase(it);
    } else if (!mixer_->Sounding(it->id)) {
      // All its voices have ended, or its clip was empty and none began. The next OnPlay tracks
      // the source under a new id.
      it = tracked_.erase(it);
    } else {
      mixer_->Update(it->id, StateOf(*s));
      ++it;
    }
  }
}

}  // namespace kalvora::sdl
