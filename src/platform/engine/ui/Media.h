// Components that play over time: sound sources, video, particle effects and
// animators. They advance in the frame's late (animators, particles) and
// audio steps through the UI runtime, and hold their whole state headless.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora::engine {

class Engine;

// Receives what the sources play; the SDL backend mixes it into the device,
// tests record it.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void OnPlay(const class AudioSource& source, const AudioClipRef& clip, float volume,
                      bool oneShot) = 0;
  virtual void OnStop(const class AudioSource& source) = 0;
};

class AudioSource : public Component {
 public:
  AudioClipRef clip;
  bool loop = false;
  bool mute = false;
  float volume = 1;
  bool playOnAwake = false;

  void Play();
  void PlayOneShot(const AudioClipRef& c, float volumeScale = 1);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  // Play position of the main clip.
  double time() const;
  void SetTime(double seconds);
  size_t timeSamples() const { return position_; }
  void SetTimeSamples(size_t s);
  // Advances the play position by seconds of audio (the audio step).
  void Advance(double seconds);
  // One-shots still sounding, for the mixer and for tests.
  struct Voice {
    AudioClipRef clip;
    float volume;
    size_t position;
  };
  const std::vector<Voice>& oneShots() const { return oneShots_; }
  std::vector<Voice>& mutableOneShots() { return oneShots_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  size_t position_ = 0;
  double carry_ = 0;
  std::vector<Voice> oneShots_;
};

class VideoPlayer : public Component {
 public:
  std::string clip;  // asset path of the video
  bool isLooping = false;
  bool playOnAwake = false;
  double length = 0;  // seconds, from the scene data or the decoder
  std::shared_ptr<Texture> targetTexture;
  Listeners<> loopPointReached;

  void Play();
  void Stop();
  void Pause();
  bool isPlaying() const { return playing_; }
  double time() const { return time_; }
  void Advance(double seconds);
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  bool playing_ = false;
  double time_ = 0;
};

class ParticleEffect : public Component {
 public:
  double duration = 1;
  bool looping = false;
  bool playOnAwake = false;
  int maxParticles = 50;
  float emissionRate = 20;  // per second

  void Play();
  void Stop();
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  double time() const { return time_; }
  void Advance(double seconds);
  struct Particle {
    Vec2 position, velocity;
    float age, life, size;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  void Awake() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  bool playing_ = false;
  bool emitting_ = false;
  double time_ = 0;
  float emitCarry_ = 0;
  uint32_t seed_ = 12345;
  std::vector<Particle> particles_;
};

// Named states with lengths; parameters (bools, triggers) move between them
// through transitions; a state that does not loop goes on to its next state
// at its end and raises the clip-end event.
class Animator : public Component {
 public:
  struct State {
    std::string name;
    double length = 1;
    bool loop = false;
    std::string next;  // at the end of a non-looping state ("" stays)
  };
  struct Transition {
    std::string from;  // "" or "*": from any state
    std::string to;
    std::string trigger;   // fires on this trigger, or
    std::string boolName;  // when this bool has boolValue
    bool boolValue = true;
  };
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::string defaultState;
  float speed = 1;
  // (animator, state name) when a non-looping state reaches its end.
  Listeners<const std::string&> onClipEnd;

  void Play(const std::string& state, double normalizedTime = 0);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool v);
  bool GetBool(const std::string& name) const;
  const std::string& currentState() const { return current_; }
  double normalizedTime() const;  // 0..1 within the current loop
  bool IsInState(const std::string& name) const { return current_ == name; }
  // A state that does not loop and has no next one has reached its end.
  bool atEnd() const { return atEnd_; }
  // The current state plays round and round.
  bool currentStateLoops() const;
  void Advance(double seconds);

  void Awake() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  const State* Find(const std::string& name) const;
  void Enter(const std::string& name);
  void CheckTransitions();
  std::string current_;
  double time_ = 0;
  bool atEnd_ = false;
  std::vector<std::string> triggers_;
  std::vector<std::pair<std::string, bool>> bools_;
};

// Per engine: advances animators, particles, videos and sound sources each
// frame, and hands what sounds play to the audio sink.
class UiRuntime : public EngineSystem {
 public:
  explicit UiRuntime(Engine& engine);
  ~UiRuntime() override;
  void Add(Animator* a);
  void Add(ParticleEffect* p);
  void Add(VideoPlayer* v);
  void Add(AudioSource* s);
  void Remove(const Component* c);
  void SetAudioSink(AudioSink* sink) { sink_ = sink; }
  AudioSink* audioSink() const { return sink_; }
  float masterVolume = 1;
  bool audioPaused = false;  // the engine-wide audio pause
  // Whether what loops for ever (a walking figure, the lobby's music) keeps
  // the loop drawing frames. Where nobody sees or hears it (headless) it
  // need not: the loop still wakes for timers, the network and whatever
  // plays to its end.
  bool loopsNeedFrames = true;
  void OnLateUpdate(Engine& e) override;
  void OnAudio(Engine& e) override;
  bool Busy() const override;
  static UiRuntime& Of(Engine& engine);

 private:
  Engine& engine_;
  std::vector<Animator*> animators_;
  std::vector<ParticleEffect*> particles_;
  std::vector<VideoPlayer*> videos_;
  std::vector<AudioSource*> sources_;
  AudioSink* sink_ = nullptr;
};

}  // namespace kalvora::engine
