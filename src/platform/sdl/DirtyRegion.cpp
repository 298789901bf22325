#include "platform/sdl/DirtyRegion.h"

#include <algorithm>

namespace kalvora::sdl {

namespace {

long Area(const SDL_Rect& r) {
  return static_cast<long>(r.w) * r.h;
}

SDL_Rect Join(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Two rectangles are drawn as one when they overlap, or when the join costs
// little more than the two apart (a few small ones side by side): every
// rectangle drawn walks the whole command list once.
bool WorthJoining(const SDL_Rect& a, const SDL_Rect& b) {
  if (SDL_HasIntersection(&a, &b)) return true;
  const long both = Area(a) + Area(b);
  return Area(Join(a, b)) <= both + both / 4 + 4096;
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// More of the output than this in rectangles: one full redraw is as cheap
// and walks the commands once.
constexpr long kFullShare = 60;  // percent

}  // namespace

DirtyRegion::DirtyRegion() {
  last_.reserve(1024);
  now_.reserve(1024);
  lastSorted_.reserve(1024);
  matched_.reserve(1024);
  rects_.reserve(4 * kMaxRects + 1);
}

void DirtyRegion::Begin(int width, int height) {
  width_ = width;
  height_ = height;
  now_.clear();
}

void DirtyRegion::Add(uint64_t look, SDL_Rect bounds, bool exact) {
  const SDL_Rect screen{0, 0, width_, height_};
  SDL_Rect on;
  // A command that reaches no pixel draws nothing and cannot change one.
  if (!SDL_IntersectRect(&bounds, &screen, &on)) return;
  uint64_t key = Mix(look, static_cast<uint32_t>(on.x));
  key = Mix(key, static_cast<uint32_t>(on.y));
  key = Mix(key, static_cast<uint32_t>(on.w));
  key = Mix(key, static_cast<uint32_t>(on.h));
  key = Mix(key, exact ? 1 : 2);
  now_.push_back({key, on, exact});
}

long DirtyRegion::area() const {
  long a = 0;
  for (const SDL_Rect& r : rects_) a += Area(r);
  return a;
}

void DirtyRegion::Dirty(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  for (SDL_Rect& d : rects_)
    if (WorthJoining(d, r)) {
      d = Join(d, r);
      return;
    }
  rects_.push_back(r);
  if (rects_.size() >= 4 * kMaxRects) Merge(rects_);
}

void DirtyRegion::Merge(std::vector<SDL_Rect>& rects) {
  for (;;) {
    bool joined = false;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size();) {
        if (WorthJoining(rects[i], rects[j])) {
          rects[i] = Join(rects[i], rects[j]);
          rects[j] = rects.back();
          rects.pop_back();
          joined = true;
        } else {
          ++j;
        }
      }
    if (!joined && rects.size() <= kMaxRects) return;
    if (joined) continue;
    // Too many apart: join the two whose join wastes least.
    size_t bi = 0, bj = 1;
    long best = -1;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const long waste = Area(Join(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
        if (best < 0 || waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    rects[bi] = Join(rects[bi], rects[bj]);
    rects[bj] = rects.back();
    rects.pop_back();
  }
}

// Grows the rectangles until every command that must not be cut lies wholly
// inside one or outside all. False when that did not settle.
bool DirtyRegion::Close() {
  for (int round = 0; round < 8; ++round) {
    bool grown = false;
    for (const Item& item : now_) {
      if (item.exact) continue;
      for (SDL_Rect& r : rects_)
        if (SDL_HasIntersection(&r, &item.bounds) && !Holds(r, item.bounds)) {
          r = Join(r, item.bounds);
          grown = true;
        }
    }
    if (!grown) return true;
    Merge(rects_);
  }
  return false;
}

const std::vector<SDL_Rect>& DirtyRegion::Finish(bool full) {
  rects_.clear();
  const long screen = static_cast<long>(width_) * height_;
  bool all = full || width_ != lastWidth_ || height_ != lastHeight_;
  if (!all) {
    matched_.assign(last_.size(), 0);
    long latest = -1;  // the latest of the last frame's commands met so far
    for (const Item& item : now_) {
      auto it = std::lower_bound(lastSorted_.begin(), lastSorted_.end(),
                                 std::pair<uint64_t, uint32_t>{item.key, 0});
      while (it != lastSorted_.end() && it->first == item.key && matched_[it->second]) ++it;
      if (it == lastSorted_.end() || it->first != item.key) {
        Dirty(item.bounds);
        continue;
      }
      matched_[it->second] = 1;
      if (static_cast<long>(it->second) < latest)
        Dirty(item.bounds);  // now drawn before one it used to follow
      else
        latest = it->second;
    }
    for (size_t j = 0; j < last_.size(); ++j)
      if (!matched_[j]) Dirty(last_[j].bounds);
    Merge(rects_);
    all = area() * 100 > screen * kFullShare || !Close() || area() * 100 > screen * kFullShare;
  }
  if (all) {
    rects_.clear();
    if (screen > 0) rects_.push_back({0, 0, width_, height_});
  }
  last_.swap(now_);
  lastSorted_.clear();
  for (size_t j = 0; j < last_.size(); ++j)
    lastSorted_.emplace_back(last_[j].key, static_cast<uint32_t>(j));
  std::sort(lastSorted_.begin(), lastSorted_.end());
  lastWidth_ = width_;
  lastHeight_ = height_;
  return rects_;
}

}  // namespace kalvora::sdl
