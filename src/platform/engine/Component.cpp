/*
 * Gives a component its enabled state, its named timers and its coroutines. The Engine runs the
 * timers and sequences; the component holds only their ids and reaches the engine through its
 * owner, so nothing starts without one. All Invoke variants end in AddTimer, while cancelling and
 * querying by name ask the engine for the name behind each id.
 */
#include "platform/engine/Component.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"

namespace kalvora::engine {

Component::~Component() = default;

// Needs an owner; the methods here test owner_ before they call it.
Engine& Component::engine() const {
  return owner_->engine();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || dying_) return;
  enabled_ = enabled;
  // The flag is kept even when the owner is inactive; only the callbacks are held back.
  if (!owner_ || !owner_->activeInHierarchy()) return;
  // enableCalled_ records which callback ran last, so OnEnable and OnDisable strictly alternate
  // here.
  if (enabled && !enableCalled_) {
    enableCalled_ = true;
    OnEnable();
  } else if (!enabled && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !dying_ && owner_ && owner_->activeInHierarchy();
}

void Component::RegisterMethod(std::string name, std::function<void()> method) {
  for (auto& m : methods_) {
    if (m.first == name) {
      m.second = std::move(method);
      return;
    }
  }
  methods_.emplace_back(std::move(name), std::move(method));
}

// An unknown name is logged and gives an empty function, which AddTimer then ignores.
std::function<void()> Component::MethodNamed(std::string_view name) const {
  for (const auto& m : methods_)
    if (m.first == name) return m.second;
  platform::Log("Engine", "Invoke of an unregistered method: " + std::string(name));
  return nullptr;
}

void Component::AddTimer(std::string_view name, double first, double every, bool realtime,
                         std::function<void()> fn) {
  if (dying_ || !owner_ || !fn) return;
  Engine& e = engine();
  // Drop ids of timers that have ended, so the list stays as short as the live set.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](uint64_t id) { return !e.TimerAlive(id); }),
                timers_.end());
  // Due times are absolute on the chosen clock. Scaled time follows the time scale and realtime
  // does not. A negative delay counts as zero: at time 12, a first of -3 is due at 12.
  double now = realtime ? e.time().realtimeSinceStartup : e.time().time;
  timers_.push_back(e.AddTimer(this, std::string(name), now + std::max(0.0, first), every, realtime,
                               std::move(fn)));
}

void Component::Invoke(std::string_view name, double delay) {
  // A period of 0 marks a timer that fires once.
  AddTimer(name, delay, 0, false, MethodNamed(name));
}
void Component::Invoke(std::string_view name, double delay, std::function<void()> fn) {
  AddTimer(name, delay, 0, false, std::move(fn));
}
void Component::InvokeRepeating(std::string_view name, double first, double every) {
  AddTimer(name, first, every, false, MethodNamed(name));
}
void Component::InvokeRepeating(std::string_view name, double first, double every,
                                std::function<void()> fn) {
  AddTimer(name, first, every, false, std::move(fn));
}
void Component::InvokeRealtime(std::string_view name, double delay, std::function<void()> fn) {
  AddTimer(name, delay, 0, true, std::move(fn));
}
void Component::InvokeRepeatingRealtime(std::string_view name, double first, double every,
                                        std::function<void()> fn) {
  AddTimer(name, first, every, true, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
  if (!owner_) return;
  Engine& e = engine();
  // One pass does two jobs: ids whose timer has ended have no name and are dropped, and matching
  // ones are cancelled. Other live timers stay, and several timers under one name all go.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](uint64_t id) {
                                 const std::string* n = e.TimerName(id);
                                 if (!n) return true;
                                 if (*n != name) return false;
                                 e.CancelTimer(id);
                                 return true;
                               }),
                timers_.end());
}

void Component::CancelInvoke() {
  if (!owner_) return;
  Engine& e = engine();
  // The list is emptied before the first cancel, so the loop walks a local copy that nothing else
  // can edit.
  auto ids = std::move(timers_);
  timers_.clear();
  for (uint64_t id : ids) e.CancelTimer(id);
}

bool Component::IsInvoking(std::string_view name) const {
  if (!owner_) return false;
  const Engine& e = engine();
  for (uint64_t id : timers_) {
    const std::string* n = e.TimerName(id);
    if (n && *n == name) return true;
  }
  return false;
}

// Ended timers may still have ids in the list, so a list that is not empty proves nothing and each
// id is checked.
bool Component::IsInvoking() const {
  if (!owner_) return false;
  for (uint64_t id : timers_)
    if (engine().TimerAlive(id)) return true;
  return false;
}

SequenceId Component::StartCoroutine(Coroutine sequence) {
  if (dying_ || !owner_) return 0;  // the coroutine frame dies with the argument
  return engine().StartSequence(this, std::move(sequence));
}

void Component::StopCoroutine(SequenceId id) {
  if (owner_) engine().StopSequence(id);
}

void Component::StopAllCoroutines() {
  if (!owner_) return;
  auto ids = sequences_;  // Stop edits the list
  for (SequenceId id : ids) engine().StopSequence(id);
}

}  // namespace kalvora::engine
