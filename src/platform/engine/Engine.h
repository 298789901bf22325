// The engine: objects in scenes, the frame, the clocks, the timers, the step
// sequences, the tweens, and the main-thread inbox.
//
// One frame, Frame(dt):
//   1. the inbox (work posted by other threads), pending asynchronous scene
//      loads, then the systems' input step;
//   2. Start() of components added since the last frame, then Update() of
//      every live component in scene order;
//   3. due timers (scaled, then real time), then resumed step sequences;
//   4. tweens, then the systems' late step (animators);
//   5. the systems' audio step, then their draw step;
//   6. objects destroyed during the frame are freed.
//
// Everything here runs on the main thread except Post() and Wake().
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Tween.h"

namespace kalvora::engine {

// A backend hooked into the frame: input, animation, audio, drawing.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnInput(Engine&) {}
  virtual void OnLateUpdate(Engine&) {}
  virtual void OnAudio(Engine&) {}
  virtual void OnDraw(Engine&) {}
  // True while the system needs frames at the display rate (something moves
  // or plays); the real loop otherwise sleeps until a timer or a wake-up.
  virtual bool Busy() const { return false; }
};

// Waits between frames of the real loop in a backend's own way: a window
// waits on its event queue, so that input wakes the loop at once.
class LoopWaiter {
 public:
  virtual ~LoopWaiter() = default;
  // Main thread: returns after at most seconds, sooner when woken or when the
  // backend has something for the next frame.
  virtual void Wait(double seconds) = 0;
  // Any thread: makes a Wait in progress, or the next one, return at once.
  virtual void Wake() = 0;
  // Main thread: the loop will not wait here again until it is next used
  // (Run() returned, or another idle waiter was set).
  virtual void Release() {}
};

struct RunOptions {
  double framesPerSecond = 60;
  // Longest scaled step of one frame, so a stall does not leap game time.
  double maximumDeltaTime = 1.0 / 3.0;
  // Stop after this many seconds (0: until Quit()).
  double stopAfter = 0;
  // Run frames at the full rate even when nothing asks for them.
  bool alwaysFrame = false;
  // Waits between frames instead of the engine's own sleep (nullptr: the
  // engine sleeps). Post() and Wake() wake it while Run() uses it.
  LoopWaiter* waiter = nullptr;
};

class TimerQueue;
class SequenceRunner;

class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // The engine of this thread's program (the most recently created).
  static Engine* Current();

  // ---- Frames ----
  void Frame(double dt);
  // The real loop: paces frames, sleeps between them, never spins. Returns
  // when Quit() is called (or after stopAfter seconds).
  void Run(const RunOptions& options = {});
  void Quit();
  bool quitting() const { return quit_; }

  // ---- Time ----
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  Clock& clock() { return *clock_; }

  // ---- Objects ----
  // A new object under parent, or a root of the active scene.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Destroys at the end of the frame; from now on nothing of it runs.
  void Destroy(GameObject* go);
  void Destroy(GameObject* go, double delay);
  // Destroys at once: OnDisable and OnDestroy run before this returns.
  void DestroyImmediate(GameObject* go);
  // Keeps an object (a root) across scene changes.
  void DontDestroyOnLoad(GameObject* go);
  // Roots in creation order: the order of Update().
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // Roots in drawing order, back to front: the roots of the scenes first,
  // then the persistent ones, so that what the program keeps across scenes
  // (toasts, loading covers, dialogs, the touch effect) shows over any
  // scene's full-screen background. Within each of the two layers, roots
  // draw in ascending sortingOrder, ties in creation order. Pointer input
  // hits the same order front to back. Valid until the next call.
  const std::vector<GameObject*>& DrawOrder();
  // "Root/Child/...": by path from a root object.
  GameObject* Find(std::string_view path) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& r : roots_)
      if (!r->destroyed())
        if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  // ---- Scenes, tweens, systems ----
  SceneManager& scenes() { return scenes_; }
  TweenManager& tweens() { return tweens_; }
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);

  // One instance of T per engine, made on first use (the UI runtime, the
  // input state ...). Destroyed with the engine, after every object.
  template <class T>
  T& Extension() {
    auto& slot = extensions_[std::type_index(typeid(T))];
    if (!slot)
      slot = std::shared_ptr<void>(new T(*this), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

  // ---- Application state ----
  void SetApplicationPause(bool paused);
  bool applicationPaused() const { return paused_; }
  // Runs OnApplicationQuit everywhere, then stops the loop.
  void ApplicationQuit();

  // ---- Threads ----
  // Any thread: runs fn on the main thread at the start of the next frame and
  // wakes the sleeping loop.
  void Post(std::function<void()> fn);
  // Any thread: wakes the loop so a frame runs soon.
  void Wake();
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
  // Main thread: the wait of Run() when its options bring none, e.g. a
  // network client whose own wait doubles as the loop's, so that what
  // arrives wakes the loop without a hand-over between threads. nullptr: the
  // engine's own sleep. The waiter in use is released when Run() returns or
  // when another one (or nullptr) is set; it must stay alive until then.
  void SetIdleWaiter(LoopWaiter* waiter);
  LoopWaiter* idleWaiter() const { return idleWaiter_; }

  // ---- Internals used by components and sequences ----
  uint64_t AddTimer(Component* owner, std::string name, double first, double every, bool realtime,
                    std::function<void()> fn);
  void CancelTimer(uint64_t id);
  bool TimerAlive(uint64_t id) const;
  const std::string* TimerName(uint64_t id) const;
  SequenceId StartSequence(Component* owner, Coroutine sequence);
  void StopSequence(SequenceId id);
  void Suspend(SequenceState* state, WaitKind kind, double seconds, std::function<bool()> pred,
               std::shared_ptr<AsyncOperation> op);
  size_t liveSequences() const;
  size_t liveTimers() const;

  // Scene bookkeeping (SceneManager).
  void DestroySceneObjects(int sceneId);
  void SetLoadingScene(int sceneId) { loadingScene_ = sceneId; }

  // Hierarchy changes (GameObject).
  void MarkOrderDirty() { orderDirty_ = true; }
  void ActivateComponents(GameObject* go);
  void DeactivateComponents(GameObject* go, bool fromHierarchy);
  void NotifyComponentAdded(Component* c);
  void DestroyComponentNow(Component* c);
  std::unique_ptr<GameObject> Unlink(GameObject* go);
  std::vector<std::unique_ptr<GameObject>>& mutableRoots() { return roots_; }

 private:
  void DestroyObjectNow(GameObject* go);
  void KillObjectActivity(GameObject* go);
  void Retire(std::unique_ptr<GameObject> go);
  void RebuildOrder();
  void CollectOrder(GameObject* go);
  void DrainInbox();
  void FreeGraveyard();
  double NextWakeDelay(double fps) const;
  bool WantsFrames() const;

  std::unique_ptr<Clock> clock_;
  std::thread::id mainThread_;
  TimeState time_;
  SceneManager scenes_{*this};
  TweenManager tweens_;
  std::unique_ptr<TimerQueue> timers_;
  std::unique_ptr<SequenceRunner> sequences_;
  std::vector<EngineSystem*> systems_;

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> order_;  // components in scene order
  std::vector<GameObject*> drawOrder_;
  std::vector<Component*> toStart_;
  bool orderDirty_ = true;
  bool inFrame_ = false;
  int loadingScene_ = 0;
  bool paused_ = false;
  bool quit_ = false;

  mutable std::mutex inboxMutex_;
  std::condition_variable inboxCv_;
  std::vector<std::function<void()>> inbox_;
  std::vector<std::function<void()>> inboxSwap_;
  bool woken_ = false;
  std::atomic<LoopWaiter*> waiter_{nullptr};
  LoopWaiter* idleWaiter_ = nullptr;
  bool idleWaiterHeld_ = false;  // Run() has waited on it since it was set

  Engine* previous_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
};

}  // namespace kalvora::engine
