// Time sources. The real loop reads the steady clock; tests drive a manual
// clock in exact steps so that every timed rule can be checked exactly.
#pragma once

#include <chrono>

namespace kalvora::engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale; only differences matter.
  virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double Now() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

class ManualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }

 private:
  double now_ = 0;
};

// The frame's view of time, as game code reads it.
struct TimeState {
  double time = 0;          // scaled seconds since start
  double deltaTime = 0;     // scaled seconds of this frame
  double unscaledTime = 0;  // seconds since start, time scale ignored
  double unscaledDeltaTime = 0;
  double realtimeSinceStartup = 0;  // wall seconds since start, never scaled or clamped
  double timeScale = 1;
  uint64_t frameCount = 0;
};

// Unity-style read access to the current engine's time.
struct Time {
  static double time();
  static double deltaTime();
  static double unscaledTime();
  static double unscaledDeltaTime();
  static double realtimeSinceStartup();
  static double timeScale();
  static void SetTimeScale(double scale);
  static uint64_t frameCount();
};

}  // namespace kalvora::engine
