/*
 * Steps an engine frame by frame on a manual clock, moving the clock first and then running the
 * frame with the same length.
 */
#include "platform/headless/TestWorld.h"

namespace kalvora::engine {

TestWorld::TestWorld(double frameSeconds) : frame_(frameSeconds) {
  // The raw pointer is taken before the move, since the engine then owns the clock.
  auto clock = std::make_unique<ManualClock>();
  clock_ = clock.get();
  engine_ = std::make_unique<Engine>(std::move(clock));
}

void TestWorld::Advance(double seconds) {
  if (seconds <= 0) return;
  // Rounded, so Advance(26) at 1/60 s is exactly 1,560 frames.
  auto frames = static_cast<long long>(std::llround(seconds / frame_));
  if (frames < 1) frames = 1;
  for (long long i = 0; i < frames; ++i) {
    clock_->Advance(frame_);
    engine_->Frame(frame_);
  }
}

void TestWorld::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    clock_->Advance(frame_);
    engine_->Frame(frame_);
  }
}

}  // namespace kalvora::engine
