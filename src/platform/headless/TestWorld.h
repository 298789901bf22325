// The engine on a manual clock, for tests: every frame has a fixed length, so
// a script of Advance() calls gives the same events and values on every run.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"

namespace kalvora::engine {

class TestWorld {
 public:
  explicit TestWorld(double frameSeconds = 1.0 / 60.0);

  Engine& engine() { return *engine_; }
  ManualClock& clock() { return *clock_; }
  double frameSeconds() const { return frame_; }
  void SetFrameSeconds(double s) { frame_ = s; }

  // Runs whole frames covering this many seconds of real time (at least one
  // frame when seconds > 0).
  void Advance(double seconds);
  void Frames(int count);
  // Real time passes with no frame (the application asleep in the
  // background): the wall clock jumps, scaled time does not.
  void Sleep(double seconds) {
    clock_->Advance(seconds);
    engine_->time().realtimeSinceStartup += seconds;
  }

  bool LoadScene(const std::string& name) { return engine_->scenes().LoadScene(name); }
  // A root object of the active scene with a component on it.
  template <class T, class... Args>
  T* Spawn(const std::string& name, Args&&... args) {
    return engine_->CreateObject(name)->AddComponent<T>(std::forward<Args>(args)...);
  }
  template <class T>
  T* Find(bool includeInactive = false) const {
    return engine_->FindObjectOfType<T>(includeInactive);
  }
  GameObject* Find(const std::string& path) const { return engine_->Find(path); }

 private:
  ManualClock* clock_;
  std::unique_ptr<Engine> engine_;
  double frame_;
};

}  // namespace kalvora::engine
