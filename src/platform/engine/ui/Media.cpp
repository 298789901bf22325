/*
 * Runs everything in the UI that changes with time: animators, particle effects, videos and audio
 * sources. Components register with the engine's UiRuntime when they awake and leave it when
 * destroyed; the runtime keeps plain pointers and calls their Advance each frame. Sound moves on
 * unscaled time in the audio step, the rest on scaled time in the late update. Audio sources also
 * report starts and stops to an optional sink, while their own position is counted here, with or
 * without one.
 */
#include "platform/engine/ui/Media.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/ui/PropertyReader.h"

#include "platform/engine/GameObject.h"

namespace kalvora::engine {

namespace {
// The pointers are compared as Component*, so Remove can run over all four lists without knowing
// the type; a list that lacks the component is unchanged.
template <class T>
void Erase(std::vector<T*>& v, const Component* c) {
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

// ---------------------------------------------------------------- runtime ---

UiRuntime::UiRuntime(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
}
UiRuntime::~UiRuntime() {
  engine_.RemoveSystem(this);
}
UiRuntime& UiRuntime::Of(Engine& engine) {
  return engine.Extension<UiRuntime>();
}

void UiRuntime::Add(Animator* a) {
  animators_.push_back(a);
}
void UiRuntime::Add(ParticleEffect* p) {
  particles_.push_back(p);
}
void UiRuntime::Add(VideoPlayer* v) {
  videos_.push_back(v);
}
void UiRuntime::Add(AudioSource* s) {
  // Awake, Play and PlayOneShot all add the source. A second entry would advance it twice per
  // frame, doubling its pace.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void UiRuntime::Remove(const Component* c) {
  Erase(animators_, c);
  Erase(particles_, c);
  Erase(videos_, c);
  Erase(sources_, c);
}

// Components added during a loop get their first Advance next frame. One destroyed during a loop
// is still in the copy and is asked for destroyed(), so its memory must last until the loops are
// over. Animators must be enabled as well as active; for particles an active object is enough.
void UiRuntime::OnLateUpdate(Engine& e) {
  const double dt = e.time().deltaTime;
  // Index loops over copies: an event handler may create or destroy others.
  auto animators = animators_;
  for (auto* a : animators)
    if (!a->destroyed() && a->isActiveAndEnabled()) a->Advance(dt);
  auto particles = particles_;
  for (auto* p : particles)
    if (!p->destroyed() && p->gameObject()->activeInHierarchy()) p->Advance(dt);
  auto videos = videos_;
  for (auto* v : videos)
    if (!v->destroyed() && v->isPlaying()) v->Advance(dt);
}

// Unscaled time keeps sound at its normal pace when the game is slowed or sped up. The live list
// is used directly because AudioSource::Advance raises no events that could change it.
void UiRuntime::OnAudio(Engine& e) {
  if (audioPaused) return;
  const double dt = e.time().unscaledDeltaTime;
  for (auto* s : sources_)
    if (!s->destroyed()) s->Advance(dt);
}

// Tells whether time still changes something here. Looping animator states and looping sounds
// count only when loopsNeedFrames is set, since they would otherwise keep the answer true forever;
// one-shots and live particles count regardless.
bool UiRuntime::Busy() const {
  // An animator at speed 0 is posed by its owner (a turn ring set from the
  // turn's timer): time moves nothing in it.
  for (auto* a : animators_)
    if (a->isActiveAndEnabled() && !a->currentState().empty() && !a->atEnd() && a->speed != 0 &&
        (loopsNeedFrames || !a->currentStateLoops()))
      return true;
  for (auto* p : particles_)
    if (p->isPlaying() || p->particleCount() > 0) return true;
  for (auto* v : videos_)
    if (v->isPlaying()) return true;
  for (auto* s : sources_)
    if ((s->isPlaying() && (loopsNeedFrames || !s->loop)) || !s->oneShots().empty()) return true;
  return false;
}

bool Animator::currentStateLoops() const {
  for (const State& s : states)
    if (s.name == current_) return s.loop;
  return false;
}

// ------------------------------------------------------------ audio source ---

void AudioSource::Awake() {
  UiRuntime::Of(engine()).Add(this);
}
void AudioSource::OnEnable() {
  // This runs on each enabling, so a source that was stopped by being disabled starts again from
  // the beginning.
  if (playOnAwake && clip && !playing_) Play();
}
void AudioSource::OnDisable() {
  Stop();
}
void AudioSource::OnDestroy() {
  Stop();
  UiRuntime::Of(engine()).Remove(this);
}

// Restarts from the first sample even when already playing. carry_ is cleared so that a fraction
// left from the last playback does not leak into this one.
void AudioSource::Play() {
  if (!clip) return;
  UiRuntime::Of(engine()).Add(this);
  playing_ = true;
  paused_ = false;
  position_ = 0;
  carry_ = 0;
  if (auto* sink = UiRuntime::Of(engine()).audioSink()) sink->OnPlay(*this, clip, volume, false);
}

// Each call adds a voice of its own, so one-shots can overlap each other and the main clip. The
// sink gets the product of both volumes: 0.5 with a scale of 0.8 gives 0.4.
void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c) return;
  UiRuntime::Of(engine()).Add(this);
  oneShots_.push_back({c, volumeScale, 0});
  if (auto* sink = UiRuntime::Of(engine()).audioSink())
    sink->OnPlay(*this, c, volume * volumeScale, true);
}

void AudioSource::Stop() {
  // Noted before the state is cleared, so the sink hears of a stop only if something was playing.
  bool was = playing_ || !oneShots_.empty();
  playing_ = false;
  paused_ = false;
  position_ = 0;
  oneShots_.clear();
  if (was && gameObject())
    if (auto* sink = UiRuntime::Of(engine()).audioSink()) sink->OnStop(*this);
}

void AudioSource::Pause() {
  // Pausing a source that is not playing leaves it unpaused. The position is kept for UnPause.
  paused_ = playing_;
}
void AudioSource::UnPause() {
  paused_ = false;
}

double AudioSource::time() const {
  return clip && clip->frequency() ? static_cast<double>(position_) / clip->frequency() : 0;
}
void AudioSource::SetTime(double seconds) {
  if (clip) SetTimeSamples(static_cast<size_t>(std::max(0.0, seconds) * clip->frequency()));
}
void AudioSource::SetTimeSamples(size_t s) {
  // The position stays on a real sample: 5000 in a clip of 1000 becomes 999. An empty clip gives
  // 0, which also avoids subtracting 1 from an unsigned zero.
  position_ = clip && clip->samples() ? std::min(s, clip->samples() - 1) : 0;
}

void AudioSource::Advance(double seconds) {
  if (playing_ && !paused_ && clip && clip->frequency() > 0) {
    // Only whole samples are counted and the fraction is carried over: 0.016 s at 44100 Hz is
    // 705.6, so 705 now and 0.6 kept. Without the carry the position would fall behind the clock.
    carry_ += seconds * clip->frequency();
    auto frames = static_cast<size_t>(carry_);
    carry_ -= static_cast<double>(frames);
    position_ += frames;
    if (position_ >= clip->samples()) {
      if (loop && clip->samples() > 0) {
        // The remainder keeps the overshoot, even over several loops: 1050 in a clip of 1000 goes
        // on at 50.
        position_ %= clip->samples();
      } else {
        playing_ = false;
        position_ = 0;
      }
    }
  }
  // One-shots ignore paused_ and loop, and are dropped once they reach their end.
  for (auto& v : oneShots_)
    v.position += static_cast<size_t>(seconds * (v.clip ? v.clip->frequency() : 0));
  oneShots_.erase(
      std::remove_if(oneShots_.begin(), oneShots_.end(),
                     [](const Voice& v) { return !v.clip || v.position >= v.clip->samples(); }),
      oneShots_.end());
}

void AudioSource::Configure(const nlohmann::json& p) {
  if (auto it = p.find("clip"); it != p.end() && it->is_string())
    clip = Assets::LoadAudio(it->get<std::string>());
  ReadProperty(p, "loop", loop);
  ReadProperty(p, "mute", mute);
  ReadProperty(p, "volume", volume);
  ReadProperty(p, "playOnAwake", playOnAwake);
}

// Copies the settings only; the position and any one-shots in progress stay with the original.
Component* AudioSource::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<AudioSource>();
  c->clip = clip;
  c->loop = loop;
  c->mute = mute;
  c->volume = volume;
  c->playOnAwake = playOnAwake;
  return c;
}

// ----------------------------------------------------------------- video ---

void VideoPlayer::Awake() {
  UiRuntime::Of(engine()).Add(this);
  if (playOnAwake && !clip.empty()) Play();
}
void VideoPlayer::OnDisable() {
  playing_ = false;
}
void VideoPlayer::OnDestroy() {
  UiRuntime::Of(engine()).Remove(this);
}
void VideoPlayer::Play() {
  if (clip.empty()) return;
  playing_ = true;
}
// Stop rewinds, while Pause and OnDisable keep time_, so a later Play goes on from there.
void VideoPlayer::Stop() {
  playing_ = false;
  time_ = 0;
}
void VideoPlayer::Pause() {
  playing_ = false;
}
// A length of 0 means the end is never reached and time_ just grows. Otherwise the event is raised
// at the end whether or not the video loops, once per call even if the step spans several loops.
// With a length of 10, a looping video at 10.4 goes on at 0.4.
void VideoPlayer::Advance(double seconds) {
  if (!playing_) return;
  time_ += seconds;
  if (length > 0 && time_ >= length) {
    loopPointReached.Invoke();
    if (isLooping) {
      time_ = std::fmod(time_, length);
    } else {
      time_ = length;
      playing_ = false;
    }
  }
}
void VideoPlayer::Configure(const nlohmann::json& p) {
  ReadProperty(p, "clip", clip);
  ReadProperty(p, "isLooping", isLooping);
  ReadProperty(p, "playOnAwake", playOnAwake);
  ReadProperty(p, "length", length);
}
Component* VideoPlayer::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<VideoPlayer>();
  c->clip = clip;
  c->isLooping = isLooping;
  c->playOnAwake = playOnAwake;
  c->length = length;
  return c;
}

// -------------------------------------------------------------- particles ---

void ParticleEffect::Awake() {
  UiRuntime::Of(engine()).Add(this);
  if (playOnAwake) Play();
}
void ParticleEffect::OnDestroy() {
  UiRuntime::Of(engine()).Remove(this);
}
// Particles still alive from an earlier run are kept; only the emission time starts over.
void ParticleEffect::Play() {
  playing_ = true;
  emitting_ = true;
  time_ = 0;
}
void ParticleEffect::Stop() {
  emitting_ = false;  // live particles finish their lives
  playing_ = !particles_.empty();
}
// Emission is not stopped, so an emitting effect fills up again.
void ParticleEffect::Clear() {
  particles_.clear();
}

// Old particles move and expire first, which frees room under maxParticles and lets new ones begin
// unmoved at age 0.
void ParticleEffect::Advance(double seconds) {
  auto dt = static_cast<float>(seconds);
  for (auto& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  if (emitting_) {
    time_ += seconds;
    // The frame that reaches the duration still emits its share below.
    if (!looping && time_ >= duration) emitting_ = false;
    // Fractions add up between frames: 20 per second at 0.016 s is 0.32 a frame, so the fourth
    // frame reaches 1.28, emits one and keeps 0.28.
    emitCarry_ += emissionRate * dt;
    while (emitCarry_ >= 1 && static_cast<int>(particles_.size()) < maxParticles) {
      emitCarry_ -= 1;
      // A small deterministic generator, so tests see the same particles.
      seed_ = seed_ * 1664525u + 1013904223u;
      // The angle runs from 0 to 6.282 radians, almost exactly a full turn. The generator steps
      // again before the speed, which lies between 60 and 179.
      float a = static_cast<float>(seed_ % 6283) / 1000.f;
      seed_ = seed_ * 1664525u + 1013904223u;
      float speed = 60 + static_cast<float>(seed_ % 120);
      particles_.push_back({{0, 0}, {std::cos(a) * speed, std::sin(a) * speed}, 0, 0.8f, 12});
    }
    // A whole particle is left only when the limit was hit. Dropping it prevents a burst once
    // there is room again.
    if (emitCarry_ >= 1) emitCarry_ = 0;
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleEffect::Configure(const nlohmann::json& p) {
  ReadProperty(p, "duration", duration);
  ReadProperty(p, "looping", looping);
  ReadProperty(p, "playOnAwake", playOnAwake);
  ReadProperty(p, "maxParticles", maxParticles);
  ReadProperty(p, "emissionRate", emissionRate);
}
Component* ParticleEffect::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<ParticleEffect>();
  c->duration = duration;
  c->looping = looping;
  c->playOnAwake = playOnAwake;
  c->maxParticles = maxParticles;
  c->emissionRate = emissionRate;
  return c;
}

// -------------------------------------------------------------- animators ---

void Animator::Awake() {
  UiRuntime::Of(engine()).Add(this);
  // A state chosen before Awake is kept. Otherwise defaultState wins over the first in the list.
  if (current_.empty()) {
    std::string start =
        !defaultState.empty() ? defaultState : (states.empty() ? "" : states[0].name);
    if (!start.empty()) Enter(start);
  }
}
void Animator::OnDestroy() {
  UiRuntime::Of(engine()).Remove(this);
}

// With duplicate names the first state wins. The pointer leads into states, so it is invalid once
// that list changes.
const Animator::State* Animator::Find(const std::string& name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::Enter(const std::string& name) {
  current_ = name;
  time_ = 0;
  atEnd_ = false;
}

// An unknown state is ignored and the current one runs on. The start is a fraction of the length:
// 0.5 of a 2-second state begins at 1 s.
void Animator::Play(const std::string& state, double normalizedTime) {
  const State* s = Find(state);
  if (!s) return;
  current_ = state;
  time_ = std::clamp(normalizedTime, 0.0, 1.0) * s->length;
  atEnd_ = false;
}

// A trigger is pending at most once, and stays so until a transition uses it or ResetTrigger
// removes it. The state may change within this call.
void Animator::SetTrigger(const std::string& name) {
  if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end())
    triggers_.push_back(name);
  CheckTransitions();
}
void Animator::ResetTrigger(const std::string& name) {
  triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}
void Animator::SetBool(const std::string& name, bool v) {
  for (auto& b : bools_)
    if (b.first == name) {
      b.second = v;
      CheckTransitions();
      return;
    }
  bools_.emplace_back(name, v);
  CheckTransitions();
}
// A bool that was never set reads as false, so a transition waiting for false can fire without any
// SetBool.
bool Animator::GetBool(const std::string& name) const {
  for (const auto& b : bools_)
    if (b.first == name) return b.second;
  return false;
}

// The first match in list order wins, and at most one transition fires per call. An empty from or
// "*" matches any state.
void Animator::CheckTransitions() {
  for (const auto& t : transitions) {
    if (!t.from.empty() && t.from != "*" && t.from != current_) continue;
    // A transition with a trigger is decided by that alone; its bool is not looked at.
    if (!t.trigger.empty()) {
      auto it = std::find(triggers_.begin(), triggers_.end(), t.trigger);
      if (it == triggers_.end()) continue;
      triggers_.erase(it);  // a trigger is used up by the transition it fires
      Enter(t.to);
      return;
    }
    // A bool stays set, so without the last test each check would enter the same state again and
    // restart it. A trigger may do so, as it is used up.
    if (!t.boolName.empty() && GetBool(t.boolName) == t.boolValue && current_ != t.to) {
      Enter(t.to);
      return;
    }
  }
}

double Animator::normalizedTime() const {
  const State* s = Find(current_);
  // An unknown state or one without length counts as finished.
  if (!s || s->length <= 0) return 1;
  return std::clamp(time_ / s->length, 0.0, 1.0);
}

void Animator::Advance(double seconds) {
  const State* s = Find(current_);
  if (!s || atEnd_) return;
  time_ += seconds * speed;
  if (time_ < s->length) return;
  if (s->loop) {
    // The overshoot is kept: 2.3 in a state of length 2 goes on at 0.3. A loop raises no onClipEnd
    // and checks no transitions.
    time_ = s->length > 0 ? std::fmod(time_, s->length) : 0;
    return;
  }
  // Both names are copied because Enter overwrites current_ and a listener may change states,
  // after which s could dangle.
  std::string ended = current_;
  std::string next = s->next;
  time_ = s->length;
  if (!next.empty() && Find(next))
    Enter(next);
  else
    atEnd_ = true;  // it rests on its last pose: the end is raised once
  // Raised after the move to the next state, so a listener sees the new state and its own Play is
  // not overwritten by that move.
  onClipEnd.Invoke(ended);
  // The listener may have destroyed this animator. Checking here gives a trigger still pending a
  // chance in the state just reached.
  if (!destroyed()) CheckTransitions();
}

void Animator::Configure(const nlohmann::json& p) {
  // A given list replaces the old one whole, and states without a name are skipped because Find
  // could not tell them apart. The running state is not touched.
  if (auto it = p.find("states"); it != p.end() && it->is_array()) {
    states.clear();
    for (const auto& s : *it) {
      if (!s.is_object()) continue;
      State st;
      ReadProperty(s, "name", st.name);
      ReadProperty(s, "length", st.length);
      ReadProperty(s, "loop", st.loop);
      ReadProperty(s, "next", st.next);
      if (!st.name.empty()) states.push_back(st);
    }
  }
  if (auto it = p.find("transitions"); it != p.end() && it->is_array()) {
    transitions.clear();
    for (const auto& t : *it) {
      if (!t.is_object()) continue;
      Transition tr;
      ReadProperty(t, "from", tr.from);
      ReadProperty(t, "to", tr.to);
      ReadProperty(t, "trigger", tr.trigger);
      ReadProperty(t, "bool", tr.boolName);
      ReadProperty(t, "value", tr.boolValue);
      transitions.push_back(tr);
    }
  }
  ReadProperty(p, "defaultState", defaultState);
  ReadProperty(p, "speed", speed);
}

// The clone gets the definition, not the progress: current state, time, triggers and bools are not
// copied.
Component* Animator::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Animator>();
  c->states = states;
  c->transitions = transitions;
  c->defaultState = defaultState;
  c->speed = speed;
  return c;
}

}  // namespace kalvora::engine
