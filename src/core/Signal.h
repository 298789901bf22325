// A typed signal: the lower layers say that something changed (balances, the
// player's details, an invitation arrived) and whichever screen is alive
// listens, so that core never reaches up into a screen.
//
//   CoreSignals::balancesChanged.Connect(*this, [this] { UpdateGUI(); });
//
// Two ways to listen, both safe against the listener's death:
//   - Connect(component, slot): the slot belongs to an engine component and
//     never runs once the component is destroyed; its entry is dropped at the
//     next emit.
//   - Connect(slot) returns a Subscription; the slot runs until the
//     subscription is destroyed or disconnected (plain objects, tests).
// Slots run in the order they connected. A slot may connect or disconnect
// others, itself included, while the signal is being raised: those connected
// then first run on the next emit, those disconnected do not run again.
// A subscription may outlive its signal.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Life.h"

namespace kalvora {

namespace signal_detail {

struct SlotBase {
  bool connected = true;
  // Set for slots that belong to a component.
  std::shared_ptr<engine::LifeToken> owner;
  bool bound = false;

  bool live() const { return connected && (!bound || (owner && owner->alive)); }
};

}  // namespace signal_detail

// Ends a connection when destroyed. Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::weak_ptr<signal_detail::SlotBase> slot) : slot_(std::move(slot)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Disconnect();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Disconnect(); }

  void Disconnect() {
    if (auto slot = slot_.lock()) slot->connected = false;
    slot_.reset();
  }
  bool connected() const {
    auto slot = slot_.lock();
    return slot && slot->live();
  }

 private:
  std::weak_ptr<signal_detail::SlotBase> slot_;
};

template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(const Args&...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription Connect(Slot slot) {
    Prune();
    auto entry = std::make_shared<Entry>();
    entry->slot = std::move(slot);
    slots_.push_back(entry);
    return Subscription(entry);
  }

  // The slot lives as long as the component does.
  void Connect(engine::Component& owner, Slot slot) {
    // Screens connect each time they load; dropping the dead ones here keeps
    // a signal that is seldom raised from collecting them.
    Prune();
    auto entry = std::make_shared<Entry>();
    entry->slot = std::move(slot);
    entry->owner = owner.ref().life();
    entry->bound = true;
    slots_.push_back(std::move(entry));
  }

  // Runs every live slot; returns how many ran.
  std::size_t Emit(const Args&... args) {
    Prune();
    // A copy: slots may connect or disconnect while this runs.
    const auto snapshot = slots_;
    std::size_t ran = 0;
    for (const auto& entry : snapshot) {
      if (!entry->live()) continue;
      entry->slot(args...);
      ++ran;
    }
    return ran;
  }

  // How many slots would run now.
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& entry : slots_) n += entry->live();
    return n;
  }

  void DisconnectAll() {
    for (auto& entry : slots_) entry->connected = false;
    slots_.clear();
  }

 private:
  struct Entry : signal_detail::SlotBase {
    Slot slot;
  };

  void Prune() {
    std::erase_if(slots_, [](const std::shared_ptr<Entry>& e) { return !e->live(); });
  }

  std::vector<std::shared_ptr<Entry>> slots_;
};

}  // namespace kalvora
