// Step sequences: C++20 coroutines run by the engine on the main thread.
//
//   Coroutine Deal() {
//     for (int i = 0; i < 3; ++i) {
//       DealOne(i);
//       co_await Seconds(0.2);
//     }
//     co_await Until([&] { return ready; });
//     co_await LoadOther();          // another sequence, run to its end
//   }
//   component->StartCoroutine(Deal());
//
// A sequence runs at once up to its first wait. Every wait resumes it on a
// later frame, in the engine's timers-and-sequences phase, never in the frame
// it started waiting (so a sequence cannot starve the frame). A sequence
// belongs to the component that started it; stopping it, or destroying that
// component, destroys the coroutine frame without resuming it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kalvora::engine {

using SequenceId = uint64_t;
struct SequenceState;

// Something that finishes later (a scene load, a web call). Awaitable, and
// pollable by code that does not run in a sequence.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  void SetProgress(float p) { progress_ = p; }
  // Marks the operation done and runs the completion listeners once.
  void Complete();
  void OnCompleted(std::function<void()> fn);

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void()>> listeners_;
};

class [[nodiscard]] Coroutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    SequenceState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Coroutine() = default;
  explicit Coroutine(Handle h) : handle_(h) {}
  Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() {
    if (handle_) handle_.destroy();
  }

  // Awaiting a sequence from another runs it as a sub-sequence, to its end.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

// What a suspended sequence waits for.
enum class WaitKind { kNone, kNextFrame, kScaledTime, kRealTime, kPredicate };

struct SequenceState {
  SequenceId id = 0;
  class Component* owner = nullptr;
  Coroutine::Handle root;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::kNone;
  double due = 0;
  uint64_t earliestFrame = 0;  // never resumed before this frame
  std::function<bool()> predicate;
  std::shared_ptr<AsyncOperation> operation;  // kept alive while awaited
  bool running = false;
  bool stopped = false;
  bool finished = false;
};

// Registers a wait on the sequence that owns the awaiting coroutine.
void SuspendSequence(Coroutine::Handle h, WaitKind kind, double seconds,
                     std::function<bool()> predicate = {},
                     std::shared_ptr<AsyncOperation> operation = {});

struct Seconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const {
    SuspendSequence(h, WaitKind::kScaledTime, seconds);
  }
  void await_resume() const noexcept {}
};

struct RealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const {
    SuspendSequence(h, WaitKind::kRealTime, seconds);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const { SuspendSequence(h, WaitKind::kNextFrame, 0); }
  void await_resume() const noexcept {}
};

struct Until {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Coroutine::Handle h) const {
    SuspendSequence(h, WaitKind::kPredicate, 0, predicate);
  }
  void await_resume() const noexcept {}
};

// co_await an operation: resumes on a frame after it completed.
struct WaitFor {
  std::shared_ptr<AsyncOperation> operation;
  bool await_ready() const noexcept { return !operation; }
  void await_suspend(Coroutine::Handle h) const {
    auto op = operation;
    SuspendSequence(
        h, WaitKind::kPredicate, 0, [op] { return op->isDone(); }, op);
  }
  void await_resume() const noexcept {}
};

inline WaitFor operator co_await(std::shared_ptr<AsyncOperation> op) {
  return WaitFor{std::move(op)};
}

}  // namespace kalvora::engine
