// Safe references to engine objects. An object that is destroyed stays in
// memory until the end of the frame and is freed then; a Ref<T> tells whether
// its object is still alive, so code can hold one across frames without
// touching freed memory ("if (ref) ref->...").
#pragma once

#include <memory>

namespace kalvora::engine {

struct LifeToken {
  bool alive = true;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object, std::shared_ptr<LifeToken> life) : object_(object), life_(std::move(life)) {}
  template <class U>
  Ref(const Ref<U>& other) : object_(other.get_unchecked()), life_(other.life()) {}

  T* get() const { return alive() ? object_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return alive(); }
  bool alive() const { return object_ && life_ && life_->alive; }
  void reset() {
    object_ = nullptr;
    life_.reset();
  }

  T* get_unchecked() const { return object_; }
  const std::shared_ptr<LifeToken>& life() const { return life_; }

 private:
  T* object_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace kalvora::engine
