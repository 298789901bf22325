// What the step sequences' coroutines and asynchronous operations do when
// they suspend, resume and complete.
#include <cassert>

#include "platform/engine/EngineQueues.h"

namespace kalvora::engine {

void SuspendSequence(Coroutine::Handle h, WaitKind kind, double seconds,
                     std::function<bool()> predicate, std::shared_ptr<AsyncOperation> operation) {
  SequenceState* s = h.promise().state;
  assert(s && "a step sequence must be started with StartCoroutine");
  // SequenceRunner resumes leaf, not root, so a wait inside a nested sequence continues in that
  // nested one.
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
    // The child has finished, so the next resume must reach the parent again.
    if (p.state) p.state->leaf = p.continuation;
    return p.continuation;
  }
  // A root has no continuation: control returns to the resume() call in SequenceRunner, which then
  // sees done().
  return std::noop_coroutine();
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1;
  // done_ is already set, so a listener that registers another runs it at once, and the list being
  // walked does not change.
  auto listeners = std::move(listeners_);
  for (auto& fn : listeners) fn();
}

void AsyncOperation::OnCompleted(std::function<void()> fn) {
  if (done_)
    fn();
  else
    listeners_.push_back(std::move(fn));
}

}  // namespace kalvora::engine
