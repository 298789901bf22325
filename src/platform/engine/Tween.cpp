/*
 * Advances values over time. A shorthand such as DOMove hands the manager a capture and an apply
 * closure and gets back a handle, whose setters find the entry again by id. Each Update adds the
 * elapsed time, ApplyAt turns play time into eased progress for the apply closure, and Finish
 * writes the end value and runs the completion callback. Closures may create or kill tweens during
 * that pass, so entries are only marked dead while it runs and are removed after it.
 */
#include "platform/engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace kalvora::engine {

// ---------------------------------------------------------------- handle ---

Tween& Tween::SetEase(Ease ease) {
  // The entry is looked up on each call rather than kept as a pointer, because the manager erases
  // finished entries. An empty handle or an ended tween makes the setter do nothing.
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) e->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) e->delay = std::max(0.f, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) {
    // Zero plays would have no end value to write, so it counts as one. A negative count never
    // meets the loops > 0 tests and so runs until killed.
    e->loops = loops == 0 ? 1 : loops;
    e->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool realtime) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) e->realtime = realtime;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) e->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) e->onUpdate = std::move(fn);
  return *this;
}
void Tween::Kill(bool complete) {
  if (auto* e = manager_ ? manager_->Find(id_) : nullptr) manager_->Finish(*e, complete);
}
bool Tween::IsActive() const {
  return manager_ && manager_->Find(id_) != nullptr;
}

// --------------------------------------------------------------- manager ---

TweenManager::Entry* TweenManager::Find(uint64_t id) {
  // Entries are kept in creation order, so ids are sorted: binary search.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, uint64_t v) { return e.id < v; });
  // A dead entry can stay in the deque until the next sweep, so it is treated as missing here.
  return it != entries_.end() && it->id == id && !it->dead ? &*it : nullptr;
}
const TweenManager::Entry* TweenManager::Find(uint64_t id) const {
  return const_cast<TweenManager*>(this)->Find(id);
}

Tween TweenManager::Create(const void* target, float duration, std::function<void()> capture,
                           std::function<void(float)> apply) {
  Entry e;
  e.id = nextId_++;
  e.target = target;
  e.duration = std::max(0.f, duration);
  // Update skips an entry whose creation frame is not below its own, so a tween made after or
  // during the pass of frame 7 first advances in frame 8 and is not charged for time before it
  // existed.
  e.createdFrame = frame_;
  e.capture = std::move(capture);
  e.apply = std::move(apply);
  entries_.push_back(std::move(e));
  ++live_;
  return Tween(this, nextId_ - 1);
}

// Writes the value at a play time (0..duration*loops), honouring yoyo.
void TweenManager::ApplyAt(Entry& e, float playTime) {
  // The start value is read at the first write, not at creation, so changes made to the target
  // during the delay are taken into account.
  if (!e.started) {
    e.started = true;
    if (e.capture) e.capture();
  }
  float progress;
  if (e.duration <= 0) {
    progress = 1;
  } else {
    // With duration 2 and play time 2.5, loopIndex is 1 and within is 0.5, so progress is 0.25;
    // under Yoyo the odd index turns it into 0.75.
    float loopIndex = std::floor(playTime / e.duration);
    float within = playTime - loopIndex * e.duration;
    int index = static_cast<int>(loopIndex);
    // The exact end falls on the start of a loop that does not exist. With duration 2, two loops
    // and play time 4, index 2 is pulled back to 1 and within to 2, giving progress 1, or 0 under
    // Yoyo.
    bool finishedLoops = e.loops > 0 && index >= e.loops;
    if (finishedLoops) {
      index = e.loops - 1;
      within = e.duration;
    }
    progress = within / e.duration;
    if (e.loopType == LoopType::Yoyo && index % 2 == 1) progress = 1 - progress;
  }
  // The two ends bypass the curve, so rounding inside Evaluate cannot shift the first or last
  // value.
  float eased = progress >= 1 ? 1.f : (progress <= 0 ? 0.f : Evaluate(e.ease, progress));
  if (e.apply) e.apply(eased);
}

void TweenManager::Finish(Entry& e, bool runCallback) {
  if (e.dead) return;
  if (runCallback) {
    // The end of the last loop: the target value (or, for an even yoyo, the start).
    float total = e.loops > 0 ? e.duration * static_cast<float>(e.loops) : e.duration;
    ApplyAt(e, total);
  }
  // Marked dead before the callback runs, so a callback that kills the same target or uses its old
  // handle no longer finds this tween.
  e.dead = true;
  --live_;
  // Moved into a local so that the callback outlives the entry's own copy. Clearing the other
  // closures releases whatever they captured now, not at the next sweep.
  auto cb = std::move(e.onComplete);
  e.apply = nullptr;
  e.capture = nullptr;
  e.onUpdate = nullptr;
  if (runCallback && cb) cb();
}

int TweenManager::Kill(const void* target, bool complete) {
  int n = 0;
  // Index loop: completion callbacks may create tweens (appending).
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The size is read again on each turn, so a tween that a callback adds for the same target is
    // killed and counted in this call too.
    if (entries_[i].dead || entries_[i].target != target) continue;
    Finish(entries_[i], complete);
    ++n;
  }
  return n;
}

void TweenManager::KillAll() {
  for (auto& e : entries_)
    if (!e.dead) {
      // Unlike Finish, this writes no end value and runs no callback.
      e.dead = true;
      --live_;
    }
  // During Update a closure of one of these entries may be on the stack, so they are only marked
  // and the sweep at the end of Update removes them.
  if (!updating_) entries_.clear();
}

int TweenManager::ActiveCount(const void* target) const {
  int n = 0;
  for (const auto& e : entries_)
    if (!e.dead && (!target || e.target == target)) ++n;
  return n;
}

void TweenManager::Update(double scaledDt, double realDt, uint64_t frame) {
  frame_ = frame;
  updating_ = true;
  // The count is fixed before the pass, so tweens appended by callbacks wait for a later frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry* e = &entries_[i];  // stable: the deque only grows during the pass
    if (e->dead || e->createdFrame >= frame) continue;
    // The delay runs on the same clock as the tween, so with a time scale of 0 a tween on scaled
    // time does not get through its delay either.
    e->elapsed += static_cast<float>(e->realtime ? realDt : scaledDt);
    if (e->elapsed < e->delay) continue;
    // Time beyond the delay is kept: with delay 0.5 and elapsed 0.7 the first write is already at
    // play time 0.2.
    float play = e->elapsed - e->delay;
    // A zero duration with a finite loop count is done on the first step past its delay, since
    // play >= 0 holds.
    bool done = e->loops > 0 && play >= e->duration * static_cast<float>(e->loops);
    if (done) {
      Finish(*e, true);  // writes the exact end value, then the callback
    } else {
      ApplyAt(*e, play);
      // The apply closure may have killed this very tween, hence the second look at dead.
      if (e->onUpdate && !e->dead) e->onUpdate();
    }
  }
  updating_ = false;
  // Drop the dead, keeping creation order (and so sorted ids).
  if (live_ < entries_.size())
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
        entries_.end());
}

bool TweenManager::Moving() const {
  for (const auto& e : entries_)
    if (!e.dead && e.elapsed >= e.delay) return true;
  return false;
}

double TweenManager::NextStart(bool realtime) const {
  double best = -1;
  for (const auto& e : entries_) {
    if (e.dead || e.realtime != realtime || e.elapsed >= e.delay) continue;
    // Greater than zero, because the test above let through only tweens still short of their
    // delay; the -1 in best therefore cannot be confused with a real wait.
    const double left = static_cast<double>(e.delay) - e.elapsed;
    if (best < 0 || left < best) best = left;
  }
  return best;
}

TweenManager& Tweens() {
  // Needs a current engine, as do the shorthands below, which go through here.
  return Engine::Current()->tweens();
}

// ----------------------------------------------------------- shorthands ---

namespace {

// Shared by the capture and apply closures of one tween through a shared_ptr: the first fills in
// start, the second reads it.
struct Vec2Tween {
  Vec2 start{}, end{};
};

}  // namespace

// Works in canvas space, so each step places the pivot on the canvas afresh even if the parent
// moves. The closures hold a plain pointer, so the tween must be killed before the object is
// freed.
Tween DOMove(GameObject* go, Vec2 target, float duration) {
  auto st = std::make_shared<Vec2Tween>();
  st->end = target;
  return Tweens().Create(
      go, duration, [go, st] { st->start = go->position(); },
      [go, st](float t) {
        go->SetPosition(
            t >= 1 ? st->end
                   : Vec2{Lerp(st->start.x, st->end.x, t), Lerp(st->start.y, st->end.y, t)});
      });
}

// Writes the anchored position directly, so the object still follows its parent while it moves.
Tween DOLocalMove(GameObject* go, Vec2 target, float duration) {
  auto st = std::make_shared<Vec2Tween>();
  st->end = target;
  return Tweens().Create(
      go, duration, [go, st] { st->start = go->rect.anchoredPosition; },
      [go, st](float t) {
        go->rect.anchoredPosition =
            t >= 1 ? st->end
                   : Vec2{Lerp(st->start.x, st->end.x, t), Lerp(st->start.y, st->end.y, t)};
      });
}

Tween DOScale(GameObject* go, Vec3 target, float duration) {
  auto start = std::make_shared<Vec3>();
  return Tweens().Create(
      go, duration, [go, start] { *start = go->rect.localScale; },
      [go, start, target](float t) {
        go->rect.localScale = t >= 1
                                  ? target
                                  : Vec3{Lerp(start->x, target.x, t), Lerp(start->y, target.y, t),
                                         Lerp(start->z, target.z, t)};
      });
}

Tween DOScale(GameObject* go, float target, float duration) {
  return DOScale(go, Vec3{target, target, target}, duration);
}

// Goes through size and SetSize rather than sizeDelta, so the target is the real width and height
// even when the anchors stretch the object.
Tween DOSize(GameObject* go, Vec2 target, float duration) {
  auto st = std::make_shared<Vec2Tween>();
  st->end = target;
  return Tweens().Create(
      go, duration, [go, st] { st->start = go->size(); },
      [go, st](float t) {
        go->SetSize(t >= 1
                        ? st->end
                        : Vec2{Lerp(st->start.x, st->end.x, t), Lerp(st->start.y, st->end.y, t)});
      });
}

// Angles are blended as plain numbers with no search for the shorter way: from 350 to 10 it turns
// back through 340 degrees.
Tween DORotate(GameObject* go, float degrees, float duration) {
  auto start = std::make_shared<float>();
  return Tweens().Create(
      go, duration, [go, start] { *start = go->rect.localRotation; },
      [go, start, degrees](float t) {
        go->rect.localRotation = t >= 1 ? degrees : Lerp(*start, degrees, t);
      });
}

// get is called once, when the tween starts; set is called with each new value.
Tween DOFloat(const void* target, std::function<float()> get, std::function<void(float)> set,
              float end, float duration) {
  auto start = std::make_shared<float>();
  return Tweens().Create(
      target, duration, [get = std::move(get), start] { *start = get(); },
      [set = std::move(set), start, end](float t) { set(t >= 1 ? end : Lerp(*start, end, t)); });
}

Tween DOColor(const void* target, std::function<Color()> get, std::function<void(Color)> set,
              Color end, float duration) {
  auto start = std::make_shared<Color>();
  return Tweens().Create(
      target, duration, [get = std::move(get), start] { *start = get(); },
      [set = std::move(set), start, end](float t) {
        if (t >= 1) return set(end);
        set(Color{Lerp(start->r, end.r, t), Lerp(start->g, end.g, t), Lerp(start->b, end.b, t),
                  Lerp(start->a, end.a, t)});
      });
}

Tween DOFade(const void* target, std::function<Color()> get, std::function<void(Color)> set,
             float endAlpha, float duration) {
  auto start = std::make_shared<float>();
  // A second copy is needed because get is moved into the capture closure, while the apply closure
  // reads the colour too.
  auto getter = get;
  return Tweens().Create(
      target, duration, [get = std::move(get), start] { *start = get().a; },
      [getter = std::move(getter), set = std::move(set), start, endAlpha](float t) {
        // The colour is read again at each step, so red, green and blue may change during the fade
        // and only alpha is overwritten.
        Color c = getter();
        c.a = t >= 1 ? endAlpha : Lerp(*start, endAlpha, t);
        set(c);
      });
}

Tween DOValue(const void* target, float from, float to, float duration,
              std::function<void(float)> onValue) {
  // The start is already known, so there is no capture closure; ApplyAt skips an empty one.
  return Tweens().Create(target, duration, nullptr,
                         [from, to, onValue = std::move(onValue)](float t) {
                           onValue(t >= 1 ? to : Lerp(from, to, t));
                         });
}

}  // namespace kalvora::engine
