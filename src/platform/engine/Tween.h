// Tweens: a value driven from its start to a target over a duration along an
// easing curve, with delay, loops and a completion callback.
//
//   DOMove(card, seatPos, 0.4f).SetEase(Ease::OutQuad).OnComplete([=] { ... });
//   DOValue(this, 0, 1, 2, [this](float v) { fill = v; });
//   Tweens().Kill(card, /*complete=*/true);
//
// The start value is read when the tween starts (after its delay). A tween is
// "targeted" at an object (a game object, a component, any address) by which
// it can be killed; when a game object or component is destroyed, every tween
// aimed at it dies uncompleted, so no tween ever writes into a dead object.
// On completion the exact target value is written, whatever the curve.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/engine/Easing.h"
#include "platform/engine/Math.h"

namespace kalvora::engine {

class Engine;
class GameObject;
class Component;

enum class LoopType { Restart, Yoyo };

class TweenManager;

// A light handle: stays valid (and harmless) after its tween has ended.
class Tween {
 public:
  Tween() = default;
  Tween(TweenManager* m, uint64_t id) : manager_(m), id_(id) {}

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops: total number of plays (1 = once), -1 for ever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: driven by real time (time scale does not touch it).
  Tween& SetUpdate(bool realtime);
  Tween& OnComplete(std::function<void()> fn);
  // Runs after every step that writes a value.
  Tween& OnUpdate(std::function<void()> fn);
  void Kill(bool complete = false);
  bool IsActive() const;
  uint64_t id() const { return id_; }

 private:
  TweenManager* manager_ = nullptr;
  uint64_t id_ = 0;
};

class TweenManager {
 public:
  // A generic tween: capture() reads the start value when the tween starts;
  // apply(e) writes start + (end - start) * e, with e the eased progress
  // (exactly 1 at the end, and the end value written then).
  Tween Create(const void* target, float duration, std::function<void()> capture,
               std::function<void(float)> apply);

  // Kills every tween aimed at target; complete=true first writes their end
  // values and runs their completion callbacks (once each).
  int Kill(const void* target, bool complete = false);
  void KillAll();
  int ActiveCount(const void* target = nullptr) const;

  void Update(double scaledDt, double realDt, uint64_t frame);
  size_t size() const { return live_; }
  // Whether a live tween is past its delay: it changes its target every frame.
  bool Moving() const;
  // Seconds (of one clock) until the first tween still waiting out its delay
  // starts; -1 when none waits.
  double NextStart(bool realtime) const;

 private:
  friend class Tween;
  struct Entry {
    uint64_t id = 0;
    const void* target = nullptr;
    float duration = 0;
    float delay = 0;
    float elapsed = 0;  // since creation, delay included
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool realtime = false;
    bool started = false;
    bool dead = false;
    uint64_t createdFrame = 0;
    std::function<void()> capture;
    std::function<void(float)> apply;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
  };
  Entry* Find(uint64_t id);
  const Entry* Find(uint64_t id) const;
  void Finish(Entry& e, bool runCallback);
  void ApplyAt(Entry& e, float playTime);

  // A deque: callbacks may create tweens while an entry's callback runs, and
  // appending must not move the running entry.
  std::deque<Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t frame_ = 0;
  size_t live_ = 0;
  bool updating_ = false;
};

// The current engine's tweens.
TweenManager& Tweens();

// ---- Tweens of game objects (targeted at the object) ----
Tween DOMove(GameObject* go, Vec2 worldTarget, float duration);
Tween DOLocalMove(GameObject* go, Vec2 anchoredTarget, float duration);
Tween DOScale(GameObject* go, float target, float duration);
Tween DOScale(GameObject* go, Vec3 target, float duration);
Tween DOSize(GameObject* go, Vec2 target, float duration);
Tween DORotate(GameObject* go, float degrees, float duration);

// ---- Tweens of any value, aimed at target (usually the component that owns
// the value, so that the tween dies with it) ----
Tween DOFloat(const void* target, std::function<float()> get, std::function<void(float)> set,
              float end, float duration);
Tween DOColor(const void* target, std::function<Color()> get, std::function<void(Color)> set,
              Color end, float duration);
// Alpha only.
Tween DOFade(const void* target, std::function<Color()> get, std::function<void(Color)> set,
             float endAlpha, float duration);
// From a fixed start to an end, each value handed to onValue.
Tween DOValue(const void* target, float from, float to, float duration,
              std::function<void(float)> onValue);

}  // namespace kalvora::engine
