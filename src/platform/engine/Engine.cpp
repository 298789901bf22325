#include "platform/engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <string>

#include "platform/engine/EngineQueues.h"
#include "platform/services/Log.h"

namespace kalvora::engine {
namespace {
std::atomic<Engine*> g_current{nullptr};
}  // namespace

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
