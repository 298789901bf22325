#include "platform/engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <queue>
#include <string>
#include <unordered_map>

#include "platform/services/Log.h"

namespace kalvora::engine {

namespace {
std::atomic<Engine*> g_current{nullptr};
// Due times within this margin count as reached: frame times are sums of
// fixed steps, and 1/60 s has no exact binary form.
constexpr double kEpsilon = 1e-7;
// A repeating timer never fires more often than this, so a zero period
// cannot lock a frame.
constexpr double kMinPeriod = 1e-3;
}  // namespace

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

void SuspendSequence(Coroutine::Handle h, WaitKind kind, double seconds,
                     std::function<bool()> predicate, std::shared_ptr<AsyncOperation> operation) {
  SequenceState* s = h.promise().state;
  assert(s && "a step sequence must be started with StartCoroutine");
  s->leaf = h;
  s->owner->engine().Suspend(s, kind, seconds, std::move(predicate), std::move(operation));
}

std::coroutine_handle<> Coroutine::await_suspend(Handle parent) noexcept {
  auto& child = handle_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  if (child.state) child.state->leaf = handle_;
  return handle_;
}

std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    if (p.state) p.state->leaf = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1;
  auto listeners = std::move(listeners_);
  for (auto& fn : listeners) fn();
}

void AsyncOperation::OnCompleted(std::function<void()> fn) {
  if (done_)
    fn();
  else
    listeners_.push_back(std::move(fn));
}

// ----------------------------------------------------------------- time ---

double Time::time() {
  return g_current ? g_current.load()->time().time : 0;
}
double Time::deltaTime() {
  return g_current ? g_current.load()->time().deltaTime : 0;
}
double Time::unscaledTime() {
  return g_current ? g_current.load()->time().unscaledTime : 0;
}
double Time::unscaledDeltaTime() {
  return g_current ? g_current.load()->time().unscaledDeltaTime : 0;
}
double Time::realtimeSinceStartup() {
  return g_current ? g_current.load()->time().realtimeSinceStartup : 0;
}
double Time::timeScale() {
  return g_current ? g_current.load()->time().timeScale : 1;
}
void Time::SetTimeScale(double scale) {
  if (g_current) g_current.load()->time().timeScale = std::max(0.0, scale);
}
uint64_t Time::frameCount() {
  return g_current ? g_current.load()->time().frameCount : 0;
}

// --------------------------------------------------------------- engine ---

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)),
      mainThread_(std::this_thread::get_id()),
      timers_(std::make_unique<TimerQueue>()),
      sequences_(std::make_unique<SequenceRunner>(*this)) {
  previous_ = g_current.exchange(this);
}

Engine::~Engine() {
  // Every object goes through its OnDisable/OnDestroy, so components can
  // release what they hold (sockets, threads) before the engine is gone.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    if (!(*it)->destroyed()) DestroyObjectNow(it->get());
  roots_.clear();
  graveyard_.clear();
  componentGraveyard_.clear();
  sequences_.reset();
  tweens_.KillAll();
  systems_.clear();
  extensions_.clear();
  Engine* self = this;
  g_current.compare_exchange_strong(self, previous_);
}

Engine* Engine::Current() {
  return g_current.load();
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto go = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = go.get();
  if (parent) {
    raw->parent_ = parent;
    raw->sceneId_ = parent->sceneId_;
    parent->children_.push_back(std::move(go));
  } else {
    raw->sceneId_ = loadingScene_ ? loadingScene_ : scenes_.activeSceneId();
    roots_.push_back(std::move(go));
  }
  orderDirty_ = true;
  return raw;
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  while (go->parent_) go = go->parent_;
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->persistent_ = true;
    g->sceneId_ = 0;
    for (auto& c : g->children_) mark(c.get());
  };
  mark(go);
}

const std::vector<GameObject*>& Engine::DrawOrder() {
  // Rebuilt on every call: a handful of roots, and no hierarchy change can
  // leave it stale. Insertion keeps equal keys in creation order and
  // allocates nothing once the list has grown to the number of roots.
  drawOrder_.clear();
  auto before = [](const GameObject* a, const GameObject* b) {
    if (a->persistent_ != b->persistent_) return b->persistent_;
    return a->sortingOrder < b->sortingOrder;
  };
  for (const auto& r : roots_) {
    auto at = drawOrder_.end();
    while (at != drawOrder_.begin() && before(r.get(), *(at - 1))) --at;
    drawOrder_.insert(at, r.get());
  }
  return drawOrder_;
}

GameObject* Engine::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->destroyed() || r->name != head) continue;
    if (slash == std::string_view::npos) return r.get();
    if (auto* found = r->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Engine::AddSystem(EngineSystem* system) {
  systems_.push_back(system);
}
void Engine::RemoveSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// Stops everything of an object's subtree that could call back into it.
void Engine::KillObjectActivity(GameObject* go) {
  tweens_.Kill(go, false);
  for (auto& c : go->components_) {
    c->dying_ = true;
    c->CancelInvoke();
    c->StopAllCoroutines();
    tweens_.Kill(c.get(), false);
  }
  for (auto& ch : go->children_) KillObjectActivity(ch.get());
}

void Engine::Destroy(GameObject* go) {
  if (!go || go->destroyed() || go->pendingDestroy_) return;
  go->pendingDestroy_ = true;
  KillObjectActivity(go);
  pendingDestroy_.push_back(go);
  if (!inFrame_) {
    // Outside a frame there is no "end of this frame" to wait for.
    pendingDestroy_.pop_back();
    DestroyObjectNow(go);
  }
}

void Engine::Destroy(GameObject* go, double delay) {
  if (!go) return;
  auto ref = go->ref();
  AddTimer(nullptr, "Destroy", time_.time + delay, 0, false, [this, ref] {
    if (ref) Destroy(ref.get());
  });
}

void Engine::DestroyImmediate(GameObject* go) {
  if (!go || go->destroyed()) return;
  KillObjectActivity(go);
  DestroyObjectNow(go);
}

void Engine::DestroyObjectNow(GameObject* go) {
  if (go->destroyed()) return;
  bool active = go->activeInHierarchy();
  if (active) DeactivateComponents(go, true);
  // OnDestroy, children first so a parent's handler sees its children gone.
  std::function<void(GameObject*)> destroyTree = [&](GameObject* g) {
    for (auto& ch : g->children_) destroyTree(ch.get());
    for (auto& c : g->components_) {
      if (!c->life_->alive) continue;
      c->dying_ = true;
      if (c->awoken_) c->OnDestroy();
      c->CancelInvoke();
      c->StopAllCoroutines();
      tweens_.Kill(c.get(), false);
      c->life_->alive = false;
    }
    tweens_.Kill(g, false);
    g->life_->alive = false;
  };
  destroyTree(go);
  Retire(Unlink(go));
  orderDirty_ = true;
}

std::unique_ptr<GameObject> Engine::Unlink(GameObject* go) {
  auto& list = go->parent_ ? go->parent_->children_ : roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == go) {
      auto owned = std::move(*it);
      list.erase(it);
      owned->parent_ = nullptr;
      return owned;
    }
  }
  return nullptr;
}

void Engine::Retire(std::unique_ptr<GameObject> go) {
  if (go) graveyard_.push_back(std::move(go));
}

void Engine::DestroyComponentNow(Component* c) {
  if (!c || c->destroyed()) return;
  GameObject* go = c->owner_;
  c->dying_ = true;
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  c->CancelInvoke();
  c->StopAllCoroutines();
  tweens_.Kill(c, false);
  c->life_->alive = false;
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      componentGraveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
  orderDirty_ = true;
}

void Engine::DestroySceneObjects(int sceneId) {
  // Copy first: destruction edits the root list.
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->persistent_ && r->sceneId_ == sceneId && !r->destroyed()) doomed.push_back(r.get());
  for (auto* go : doomed) {
    KillObjectActivity(go);
    DestroyObjectNow(go);
  }
}

void Engine::NotifyComponentAdded(Component* c) {
  c->addedFrame_ = time_.frameCount;
  orderDirty_ = true;
  GameObject* go = c->owner_;
  if (go->activeInHierarchy()) {
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && !c->enableCalled_ && !c->dying_) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
  }
}

void Engine::ActivateComponents(GameObject* go) {
  if (!go->activeSelf_ || go->destroyed()) return;
  // Index loops: a handler may add components or children.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->dying_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && !c->enableCalled_ && !c->dying_ && go->activeInHierarchy()) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
  }
  for (size_t i = 0; i < go->children_.size(); ++i) ActivateComponents(go->children_[i].get());
  orderDirty_ = true;
}

void Engine::DeactivateComponents(GameObject* go, bool fromHierarchy) {
  if (!go->activeSelf_) return;  // already inactive below here
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
    if (fromHierarchy) c->StopAllCoroutines();
  }
  for (size_t i = 0; i < go->children_.size(); ++i)
    DeactivateComponents(go->children_[i].get(), fromHierarchy);
  orderDirty_ = true;
}

void Engine::CollectOrder(GameObject* go) {
  if (!go->activeSelf_ || go->destroyed()) return;
  for (auto& c : go->components_) order_.push_back(c.get());
  for (auto& ch : go->children_) CollectOrder(ch.get());
}

void Engine::RebuildOrder() {
  order_.clear();
  for (auto& r : roots_) CollectOrder(r.get());
  orderDirty_ = false;
}

uint64_t Engine::AddTimer(Component* owner, std::string name, double first, double every,
                          bool realtime, std::function<void()> fn) {
  return timers_->Add(owner, std::move(name), first, every, realtime, std::move(fn),
                      time_.frameCount);
}
void Engine::CancelTimer(uint64_t id) {
  timers_->Cancel(id);
}
bool Engine::TimerAlive(uint64_t id) const {
  return timers_->Alive(id);
}
const std::string* Engine::TimerName(uint64_t id) const {
  return timers_->Name(id);
}
size_t Engine::liveTimers() const {
  return timers_->size();
}

SequenceId Engine::StartSequence(Component* owner, Coroutine sequence) {
  return sequences_->Start(owner, std::move(sequence));
}
void Engine::StopSequence(SequenceId id) {
  if (sequences_) sequences_->Stop(id);
}
void Engine::Suspend(SequenceState* state, WaitKind kind, double seconds,
                     std::function<bool()> pred, std::shared_ptr<AsyncOperation> op) {
  sequences_->Suspend(state, kind, seconds, std::move(pred), std::move(op));
}
size_t Engine::liveSequences() const {
  return sequences_->size();
}

void Engine::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(fn));
    woken_ = true;
    // Under the lock: a waiter being replaced is not woken after it is gone.
    if (LoopWaiter* w = waiter_.load()) w->Wake();
  }
  inboxCv_.notify_one();
}

void Engine::Wake() {
  {
    std::lock_guard lock(inboxMutex_);
    woken_ = true;
    if (LoopWaiter* w = waiter_.load()) w->Wake();
  }
  inboxCv_.notify_one();
}

void Engine::SetIdleWaiter(LoopWaiter* waiter) {
  assert(OnMainThread());
  if (waiter == idleWaiter_) return;
  LoopWaiter* old = idleWaiter_;
  {
    std::lock_guard lock(inboxMutex_);
    idleWaiter_ = waiter;
    if (waiter_.load() == old) waiter_.store(nullptr);
  }
  if (old && idleWaiterHeld_) old->Release();
  idleWaiterHeld_ = false;
}

void Engine::DrainInbox() {
  {
    std::lock_guard lock(inboxMutex_);
    if (inbox_.empty()) return;
    inboxSwap_.swap(inbox_);
  }
  for (auto& fn : inboxSwap_) fn();
  inboxSwap_.clear();
}

void Engine::FreeGraveyard() {
  // Destruction of components can retire more objects; loop until quiet.
  while (!graveyard_.empty() || !componentGraveyard_.empty()) {
    auto objects = std::move(graveyard_);
    auto components = std::move(componentGraveyard_);
    graveyard_.clear();
    componentGraveyard_.clear();
  }
}

void Engine::Frame(double dt) {
  assert(OnMainThread());
  inFrame_ = true;
  time_.frameCount += 1;
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  time_.realtimeSinceStartup += dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  const uint64_t frame = time_.frameCount;

  // 1. Other threads' work, asynchronous loads, input.
  DrainInbox();
  scenes_.ProcessPending();
  // By index: a press handled here may bring up a service that registers a
  // system of its own (the first web call makes the HTTP system), which
  // would move the list under a range loop.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnInput(*this);

  // 2. Start, then Update, in scene order.
  if (orderDirty_) RebuildOrder();
  toStart_ = order_;
  for (Component* c : toStart_) {
    if (c->started_ || c->dying_ || c->destroyed() || c->addedFrame_ >= frame) continue;
    if (!c->enableCalled_) continue;
    c->started_ = true;
    c->Start();
  }
  for (Component* c : toStart_) {
    if (!c->started_ || c->dying_ || !c->enableCalled_) continue;
    c->Update();
  }

  // 3. Timers, then step sequences.
  timers_->Run(false, time_.time, frame);
  timers_->Run(true, time_.realtimeSinceStartup, frame);
  sequences_->Run();

  // 4. Tweens, animators.
  tweens_.Update(time_.deltaTime, time_.unscaledDeltaTime, frame);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnLateUpdate(*this);

  // 5. Audio, drawing.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnAudio(*this);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnDraw(*this);

  // 6. Deferred destruction and freeing.
  auto pending = std::move(pendingDestroy_);
  pendingDestroy_.clear();
  for (GameObject* go : pending)
    if (!go->destroyed()) DestroyObjectNow(go);
  inFrame_ = false;
  FreeGraveyard();
}

bool Engine::WantsFrames() const {
  // A tween that waits out its delay is a timed wait (NextWakeDelay), not a
  // reason to draw every frame until it starts.
  if (tweens_.Moving() || sequences_->NeedsFrames()) return true;
  for (auto* s : systems_)
    if (s->Busy()) return true;
  return false;
}

// How long the idle loop may sleep: until the next due timer or sequence.
double Engine::NextWakeDelay(double fps) const {
  const double frame = 1.0 / fps;
  double delay = 0.5;  // re-check now and then even with nothing scheduled
  auto consider = [&](double due, double now, double scale) {
    if (due < 0) return;
    double d = scale > 0 ? (due - now) / scale : 0.5;
    delay = std::min(delay, std::max(d, 0.0));
  };
  consider(timers_->NextDue(false), time_.time, time_.timeScale);
  consider(timers_->NextDue(true), time_.realtimeSinceStartup, 1);
  consider(sequences_->NextDue(false), time_.time, time_.timeScale);
  consider(sequences_->NextDue(true), time_.realtimeSinceStartup, 1);
  if (double d = tweens_.NextStart(false); d >= 0)
    consider(time_.time + d, time_.time, time_.timeScale);
  if (double d = tweens_.NextStart(true); d >= 0) consider(d, 0, 1);
  return std::max(delay, frame * 0.25);
}

void Engine::Run(const RunOptions& options) {
  quit_ = false;
  const double period = 1.0 / std::max(1.0, options.framesPerSecond);
  double last = clock_->Now();
  const double start = last;
  double planned = 0;  // how long the loop chose to wait after the last frame
  while (!quit_) {
    double now = clock_->Now();
    double realDt = now - last;
    last = now;
    // Scaled time advances at most maximumDeltaTime in one frame beyond the
    // wait the loop chose itself: an idle wait until a timer is due is time
    // that passed as planned, only a stall past it is cut. Real time keeps
    // the wall clock's pace.
    double scaledBase = std::min(realDt, options.maximumDeltaTime + planned);
    planned = 0;
    time_.realtimeSinceStartup += realDt - scaledBase;
    Frame(scaledBase);
    if (quit_) break;
    if (options.stopAfter > 0 && clock_->Now() - start >= options.stopAfter) break;

    double busyFrame = period - (clock_->Now() - now);
    double sleep =
        (options.alwaysFrame || WantsFrames()) ? busyFrame : NextWakeDelay(options.framesPerSecond);
    if (options.stopAfter > 0) sleep = std::min(sleep, options.stopAfter - (clock_->Now() - start));
    std::unique_lock lock(inboxMutex_);
    LoopWaiter* waiter = options.waiter ? options.waiter : idleWaiter_;
    waiter_.store(waiter);
    if (sleep > 0 && !woken_ && inbox_.empty()) {
      if (waiter) {
        if (waiter == idleWaiter_) idleWaiterHeld_ = true;
        // A Post() from now on also wakes the waiter, so none is lost.
        lock.unlock();
        waiter->Wait(sleep);
        lock.lock();
      } else {
        inboxCv_.wait_for(lock, std::chrono::duration<double>(sleep),
                          [&] { return woken_ || !inbox_.empty(); });
      }
      planned = sleep;
    }
    woken_ = false;
  }
  waiter_.store(nullptr);
  if (idleWaiter_ && idleWaiterHeld_) {
    idleWaiterHeld_ = false;
    idleWaiter_->Release();
  }
}

void Engine::Quit() {
  quit_ = true;
  Wake();
}

void Engine::SetApplicationPause(bool paused) {
  paused_ = paused;
  if (orderDirty_) RebuildOrder();
  auto snapshot = order_;
  for (Component* c : snapshot)
    if (!c->dying_ && c->awoken_) c->OnApplicationPause(paused);
}

void Engine::ApplicationQuit() {
  if (orderDirty_) RebuildOrder();
  auto snapshot = order_;
  for (Component* c : snapshot)
    if (!c->dying_ && c->awoken_) c->OnApplicationQuit();
  Quit();
}

}  // namespace kalvora::engine
