// How long to wait before the next attempt to reopen the link.
//
// The first retry comes after `first` so a dropped link is back at once; each
// failure after that doubles the wait up to `cap`, so a server that is down
// sees at most one attempt every few seconds instead of hundreds a second.
// Every wait is shortened by a random part of up to `jitter` of itself, so
// many clients dropped together do not come back in step; the wait never
// exceeds the cap. The exponent stops growing once the cap is reached, so it
// cannot overflow however long the server stays away.
#pragma once

#include <chrono>
#include <cstdint>

namespace kalvora::protocol::socketio {

class ReconnectBackoff {
 public:
  using Duration = std::chrono::nanoseconds;

  ReconnectBackoff(Duration first, Duration cap, double jitter = 0.25);

  // The wait before the next attempt; `unit` in [0, 1) picks the jitter.
  Duration Next(double unit);
  // Back to the first, short wait (after a link that worked).
  void Reset() { attempts_ = 0; }
  std::uint32_t attempts() const { return attempts_; }

  Duration first() const { return first_; }
  Duration cap() const { return cap_; }

 private:
  Duration first_;
  Duration cap_;
  double jitter_;
  std::uint32_t attempts_ = 0;
};

}  // namespace kalvora::protocol::socketio
