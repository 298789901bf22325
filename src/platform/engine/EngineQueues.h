// The engine's timers (Invoke and its repeats) and step sequences
// (StartCoroutine): what Engine keeps in timers_ and sequences_, apart from
// the loop that drives them. Private to the engine.
#pragma once

#include <algorithm>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"

namespace kalvora::engine {

// Due times within this margin count as reached: frame times are sums of
// fixed steps, and 1/60 s has no exact binary form.
inline constexpr double kEpsilon = 1e-7;
// A repeating timer never fires more often than this, so a zero period
// cannot lock a frame.
inline constexpr double kMinPeriod = 1e-3;

// ---------------------------------------------------------------- timers ---

class TimerQueue {
 public:
  struct Entry {
    Component* owner = nullptr;
    std::string name;
    double first = 0;
    double every = 0;  // 0: once
    uint64_t fired = 0;
    bool realtime = false;
    bool dead = false;
    bool firing = false;
    uint64_t createdFrame = 0;
    std::function<void()> fn;
  };

  uint64_t Add(Component* owner, std::string name, double first, double every, bool realtime,
               std::function<void()> fn, uint64_t frame) {
    uint64_t id = nextId_++;
    Entry e;
    e.owner = owner;
    e.name = std::move(name);
    e.first = first;
    e.every = every > 0 ? std::max(every, kMinPeriod) : 0;
    e.realtime = realtime;
    e.createdFrame = frame;
    e.fn = std::move(fn);
    Push(id, first, realtime);
    entries_.emplace(id, std::move(e));
    return id;
  }

  void Cancel(uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    it->second.dead = true;
    if (!it->second.firing) entries_.erase(it);
  }

  bool Alive(uint64_t id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && !it->second.dead;
  }
  const std::string* Name(uint64_t id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && !it->second.dead ? &it->second.name : nullptr;
  }
  size_t size() const { return entries_.size(); }

  // Fires every due timer of one clock, in due order (ties: creation order).
  // A timer never fires in the frame it was created; a repeating timer that
  // fell behind fires once for every period it missed.
  void Run(bool realtime, double now, uint64_t frame) {
    auto& heap = realtime ? real_ : scaled_;
    deferred_.clear();
    while (!heap.empty() && heap.top().due <= now + kEpsilon) {
      Item item = heap.top();
      heap.pop();
      auto it = entries_.find(item.id);
      if (it == entries_.end() || it->second.dead) continue;
      if (it->second.createdFrame >= frame) {
        deferred_.push_back(item);
        continue;
      }
      Fire(item.id, frame);
    }
    for (const auto& d : deferred_) heap.push(d);
  }

  // Seconds until the next due timer of that clock, or a negative value.
  // The first due time of a live timer: a cancelled one leaves its place in
  // the heap behind, and must not wake the idle loop for nothing.
  double NextDue(bool realtime) {
    auto& heap = realtime ? real_ : scaled_;
    while (!heap.empty()) {
      auto it = entries_.find(heap.top().id);
      if (it != entries_.end() && !it->second.dead) return heap.top().due;
      heap.pop();
    }
    return -1;
  }

 private:
  struct Item {
    double due;
    uint64_t seq;
    uint64_t id;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  using Heap = std::priority_queue<Item, std::vector<Item>, std::greater<Item>>;

  void Push(uint64_t id, double due, bool realtime) {
    (realtime ? real_ : scaled_).push(Item{due, nextSeq_++, id});
  }

  void Fire(uint64_t id, uint64_t /*frame*/) {
    auto it = entries_.find(id);
    Entry& e = it->second;
    e.firing = true;
    // The callback may add timers (rehashing the map), so call a local copy
    // of the handle and look the entry up again afterwards.
    auto fn = std::move(e.fn);
    fn();
    it = entries_.find(id);
    if (it == entries_.end()) return;
    Entry& after = it->second;
    after.firing = false;
    if (after.dead || after.every <= 0) {
      entries_.erase(it);
      return;
    }
    after.fn = std::move(fn);
    ++after.fired;
    // Computed from the start, never accumulated, so long runs stay exact.
    Push(id, after.first + static_cast<double>(after.fired) * after.every, after.realtime);
  }

  std::unordered_map<uint64_t, Entry> entries_;
  Heap scaled_, real_;
  std::vector<Item> deferred_;
  uint64_t nextId_ = 1;
  uint64_t nextSeq_ = 1;
};

// ------------------------------------------------------------- sequences ---

class SequenceRunner {
 public:
  explicit SequenceRunner(Engine& engine) : engine_(engine) {}
  ~SequenceRunner() {
    for (auto& s : states_)
      if (s && s->root) s->root.destroy();
  }

  SequenceId Start(Component* owner, Coroutine co) {
    auto handle = co.release();
    if (!handle) return 0;
    auto state = std::make_unique<SequenceState>();
    state->id = nextId_++;
    state->owner = owner;
    state->root = handle;
    state->leaf = handle;
    handle.promise().state = state.get();
    SequenceState* raw = state.get();
    byId_.emplace(raw->id, raw);
    states_.push_back(std::move(state));
    if (owner) owner->sequences_.push_back(raw->id);
    SequenceId id = raw->id;
    Resume(raw);
    return id;
  }

  void Stop(SequenceId id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    SequenceState* s = it->second;
    s->stopped = true;
    if (!s->running) Retire(s);
  }

  void Suspend(SequenceState* s, WaitKind kind, double seconds, std::function<bool()> pred,
               std::shared_ptr<AsyncOperation> op) {
    const auto& t = engine_.time();
    s->wait = kind;
    s->earliestFrame = t.frameCount + 1;
    s->due = kind == WaitKind::kRealTime ? t.realtimeSinceStartup + seconds : t.time + seconds;
    s->predicate = std::move(pred);
    s->operation = std::move(op);
  }

  // Resumes, in start order, every sequence whose wait is over.
  void Run() {
    const auto& t = engine_.time();
    // Sequences started during this pass are appended; they already ran to
    // their first wait, which cannot end before the next frame.
    size_t count = states_.size();
    for (size_t i = 0; i < count; ++i) {
      SequenceState* s = states_[i].get();
      if (!s || s->stopped || s->finished || t.frameCount < s->earliestFrame) continue;
      bool ready = false;
      switch (s->wait) {
        case WaitKind::kNone:
          break;
        case WaitKind::kNextFrame:
          ready = true;
          break;
        case WaitKind::kScaledTime:
          ready = s->due <= t.time + kEpsilon;
          break;
        case WaitKind::kRealTime:
          ready = s->due <= t.realtimeSinceStartup + kEpsilon;
          break;
        case WaitKind::kPredicate:
          ready = !s->predicate || s->predicate();
          break;
      }
      if (ready) Resume(s);
    }
    Compact();
  }

  bool NeedsFrames() const {
    for (const auto& s : states_)
      if (s && (s->wait == WaitKind::kNextFrame || s->wait == WaitKind::kPredicate)) return true;
    return false;
  }
  double NextDue(bool realtime) const {
    double best = -1;
    for (const auto& s : states_) {
      if (!s) continue;
      bool match = realtime ? s->wait == WaitKind::kRealTime : s->wait == WaitKind::kScaledTime;
      if (match && (best < 0 || s->due < best)) best = s->due;
    }
    return best;
  }
  size_t size() const { return byId_.size(); }

 private:
  void Resume(SequenceState* s) {
    s->wait = WaitKind::kNone;
    s->predicate = nullptr;
    s->operation.reset();
    s->running = true;
    s->leaf.resume();
    s->running = false;
    if (s->root.done()) {
      s->finished = true;
      if (auto err = s->root.promise().error) {
        try {
          std::rethrow_exception(err);
        } catch (const std::exception& ex) {
          platform::Log("Engine", std::string("step sequence ended by an exception: ") + ex.what());
        } catch (...) {
          platform::Log("Engine", "step sequence ended by an exception");
        }
      }
    }
    if (s->finished || s->stopped) Retire(s);
  }

  void Retire(SequenceState* s) {
    if (s->owner) {
      auto& v = s->owner->sequences_;
      v.erase(std::remove(v.begin(), v.end(), s->id), v.end());
    }
    byId_.erase(s->id);
    auto root = s->root;
    s->root = {};
    for (auto& p : states_)
      if (p.get() == s) {
        p.reset();  // frees the state; the slot is compacted later
        break;
      }
    // Destroying the frame runs the destructors of its locals, which may
    // stop other sequences: the state is already gone from every list.
    if (root) root.destroy();
    dirty_ = true;
  }

  void Compact() {
    if (!dirty_) return;
    states_.erase(std::remove(states_.begin(), states_.end(), nullptr), states_.end());
    dirty_ = false;
  }

  Engine& engine_;
  std::vector<std::unique_ptr<SequenceState>> states_;
  std::unordered_map<SequenceId, SequenceState*> byId_;
  SequenceId nextId_ = 1;
  bool dirty_ = false;
};

}  // namespace kalvora::engine
