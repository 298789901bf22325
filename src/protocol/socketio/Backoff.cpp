#include "protocol/socketio/Backoff.h"

#include <algorithm>

namespace kalvora::protocol::socketio {

ReconnectBackoff::ReconnectBackoff(Duration first, Duration cap, double jitter)
    // A zero first wait would stay zero however often it doubled.
    : first_(std::max<Duration>(first, std::chrono::milliseconds(1))),
      cap_(std::max(cap, first_)),
      jitter_(std::clamp(jitter, 0.0, 1.0)) {}

ReconnectBackoff::Duration ReconnectBackoff::Next(double unit) {
  // first * 2^attempts, computed by doubling so it stops at the cap rather
  // than overflowing; attempts itself stops growing there too.
  Duration wait = first_;
  bool capped = false;
  for (std::uint32_t i = 0; i < attempts_; ++i) {
    if (wait >= cap_ / 2) {
      wait = cap_;
      capped = true;
      break;
    }
    wait *= 2;
  }
  if (wait >= cap_) {
    wait = cap_;
    capped = true;
  }
  if (!capped) ++attempts_;
  unit = std::clamp(unit, 0.0, 1.0);
  auto cut = std::chrono::duration_cast<Duration>(std::chrono::duration<double, Duration::period>(
      static_cast<double>(wait.count()) * jitter_ * unit));
  return wait - cut;
}

}  // namespace kalvora::protocol::socketio
