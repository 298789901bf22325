// The base of every behaviour in a scene.
//
// A component lives on a GameObject and is called by the engine at fixed
// points of its life and of every frame. The order, for one component:
//
//   Awake()             once, when it is added to an object that is active in
//                       the hierarchy, or when that object first becomes active.
//   OnEnable()          each time it becomes enabled and its object active.
//   Start()             once, before its first Update(), on the frame after it
//                       was added (never in the middle of another's Update).
//   Update()            every frame while enabled and active, in scene order
//                       (depth first through the object tree, components in the
//                       order they were added).
//   OnDisable()         each time it stops being enabled-and-active, and before
//                       OnDestroy().
//   OnDestroy()         once, when it or its object is destroyed (directly, with
//                       its parent, or by a scene change).
//   OnApplicationPause(bool)  when the application goes to the background
//                       (true) and comes back (false): every live component.
//   OnApplicationQuit() once, before the engine stops.
//
// A component owns its timers (Invoke...), its step sequences (StartCoroutine)
// and, through its object, the tweens that target it. All of them die with it:
// the engine never runs a callback of a destroyed component. Deactivating the
// object stops its step sequences (as disabling does not); timers keep running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Life.h"

namespace kalvora::engine {

class Engine;
class GameObject;
class ReferenceBinder;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Scene references: a controller names them here once; the scene loader
  // binds them by name or path and fails the load when one is missing.
  virtual void BindReferences(ReferenceBinder&) {}
  // Settings from a scene file or template ("properties" of the component).
  virtual void Configure(const nlohmann::json& /*properties*/) {}
  // Copies this component's data onto another object (a template copied at
  // run time); nullptr for components that cannot be copied.
  virtual Component* CloneOnto(GameObject& /*target*/) const { return nullptr; }

  GameObject* gameObject() const { return owner_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  // True from the moment it is destroyed (its memory lives to the frame's end).
  bool destroyed() const { return !life_->alive; }
  Ref<Component> ref() { return {this, life_}; }
  template <class T>
  Ref<T> refAs() {
    return {static_cast<T*>(this), life_};
  }

  template <class T>
  T* GetComponent() const;

  // ---- Timers, cancelled by name. Delays are seconds of scaled time. ----
  // A method registered under a name can be invoked by that name alone.
  void RegisterMethod(std::string name, std::function<void()> method);
  void Invoke(std::string_view name, double delay);
  void Invoke(std::string_view name, double delay, std::function<void()> fn);
  void InvokeRepeating(std::string_view name, double first, double every);
  void InvokeRepeating(std::string_view name, double first, double every, std::function<void()> fn);
  // The same on real time, which time scale and pauses of scaled time do not touch.
  void InvokeRealtime(std::string_view name, double delay, std::function<void()> fn);
  void InvokeRepeatingRealtime(std::string_view name, double first, double every,
                               std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  // ---- Step sequences. The sequence runs at once up to its first wait. ----
  SequenceId StartCoroutine(Coroutine sequence);
  void StopCoroutine(SequenceId id);
  void StopAllCoroutines();

 private:
  friend class GameObject;
  friend class Engine;
  friend class TimerQueue;
  friend class SequenceRunner;

  std::function<void()> MethodNamed(std::string_view name) const;
  void AddTimer(std::string_view name, double first, double every, bool realtime,
                std::function<void()> fn);

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool dying_ = false;         // destroyed, or to be at the end of this frame
  uint64_t addedFrame_ = 0;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  std::vector<std::pair<std::string, std::function<void()>>> methods_;
  std::vector<uint64_t> timers_;       // ids of live timers owned here
  std::vector<SequenceId> sequences_;  // ids of live sequences owned here
};

}  // namespace kalvora::engine
