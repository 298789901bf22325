// The signals core raises for the screens: order, lifetime of listeners, and
// changes to the listeners while a signal is being raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Signal.h"
#include "platform/headless/TestWorld.h"

namespace kalvora {
namespace {

// An empty component, needed only as the owner of a slot.
class Listener : public engine::Component {};

TEST(SignalTest, SlotsRunInConnectionOrderWithTheArguments) {
  Signal<std::string, int> signal;
  std::vector<std::string> calls;
  // The returned subscription must be kept: dropped at once, it would end the slot before the
  // first Emit.
  auto a = signal.Connect(
      [&](const std::string& s, int n) { calls.push_back("a" + s + std::to_string(n)); });
  auto b = signal.Connect(
      [&](const std::string& s, int n) { calls.push_back("b" + s + std::to_string(n)); });
  // Emit returns how many slots it ran.
  EXPECT_EQ(signal.Emit("x", 1), 2u);
  EXPECT_EQ(calls, (std::vector<std::string>{"ax1", "bx1"}));
}

TEST(SignalTest, ASubscriptionEndsWhenDestroyedMovedOverOrDisconnected) {
  Signal<> signal;
  int runs = 0;
  {
    auto sub = signal.Connect([&] { ++runs; });
    signal.Emit();
    EXPECT_TRUE(sub.connected());
  }
  EXPECT_EQ(signal.Emit(), 0u);
  auto first = signal.Connect([&] { ++runs; });
  // The slot now belongs to `kept`; the end of `first` no longer matters to it.
  Subscription kept = std::move(first);
  signal.Emit();
  kept = signal.Connect([&] { runs += 10; });  // the old slot ends
  signal.Emit();
  // 1 from the scoped slot, 1 from the moved one and 10 from its replacement. Had the replaced
  // slot lived on, the sum would be 13.
  EXPECT_EQ(runs, 12);
  kept.Disconnect();
  EXPECT_FALSE(kept.connected());
  EXPECT_EQ(signal.Emit(), 0u);
}

TEST(SignalTest, AComponentsSlotNeverRunsOnceTheComponentIsDestroyed) {
  engine::TestWorld world;
  Signal<int> signal;
  auto* listener = world.engine().CreateObject("Screen")->AddComponent<Listener>();
  std::vector<int> seen;
  // With an owner given, no subscription has to be kept. The slot reads the listener itself, so
  // running it after the component is freed would touch dead memory.
  signal.Connect(*listener, [&seen, listener](int n) {
    ASSERT_FALSE(listener->destroyed());
    seen.push_back(n);
  });
  signal.Emit(1);
  world.engine().Destroy(listener->gameObject());
  signal.Emit(2);  // destroyed, memory still there until the frame ends
  world.Frames(1);
  signal.Emit(3);  // freed
  EXPECT_EQ(seen, (std::vector<int>{1}));
  // The dead component's slot has also left the list, not just been passed over.
  EXPECT_EQ(signal.size(), 0u);
}

TEST(SignalTest, ListenersChangedDuringAnEmitTakeEffectAtOnceForRemovalsNextTimeForAdditions) {
  Signal<> signal;
  std::vector<std::string> calls;
  Subscription second, added;
  auto first = signal.Connect([&] {
    calls.push_back("first");
    // `second` has not had its turn yet in this Emit, and must now be skipped.
    second.Disconnect();
    // Connects once only. The new slot waits for the next Emit, so the first one records just
    // "first" and the second adds "first" and "added".
    if (!added.connected()) added = signal.Connect([&] { calls.push_back("added"); });
  });
  second = signal.Connect([&] { calls.push_back("second"); });
  signal.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  signal.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "added"}));
}

TEST(SignalTest, ASlotMayEndItsOwnSubscription) {
  Signal<> signal;
  int runs = 0;
  Subscription self;
  self = signal.Connect([&] {
    ++runs;
    // Ends the slot while its own function is still running, so the signal must not destroy that
    // function under it.
    self.Disconnect();
  });
  signal.Emit();
  signal.Emit();
  EXPECT_EQ(runs, 1);
}

TEST(SignalTest, ASubscriptionMayOutliveItsSignal) {
  Subscription sub;
  {
    Signal<> signal;
    sub = signal.Connect([] {});
  }
  // The signal died with the block, and the subscription has to notice that without reaching into
  // it.
  EXPECT_FALSE(sub.connected());
  sub.Disconnect();
}

}  // namespace
}  // namespace kalvora
