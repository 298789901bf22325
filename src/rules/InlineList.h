// A list with its storage inside the object: the evaluators keep their small
// lists (wild values, plain and wild cards) without touching the heap.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <span>

namespace kalvora::rules {

template <class T, std::size_t N>
class InlineList {
 public:
  static constexpr std::size_t capacity() { return N; }

  // Items past the capacity are dropped; every list of ours has a natural
  // bound (three cards, the members of an enum) that callers stay within.
  constexpr bool push_back(const T& item) {
    if (size_ == N) return false;
    items_[size_++] = item;
    return true;
  }
  constexpr void clear() { size_ = 0; }
  constexpr bool contains(const T& item) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (items_[i] == item) return true;
    }
    return false;
  }

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr T& operator[](std::size_t i) {
    assert(i < size_);
    return items_[i];
  }
  constexpr const T& operator[](std::size_t i) const {
    assert(i < size_);
    return items_[i];
  }
  constexpr T* begin() { return items_.data(); }
  constexpr T* end() { return items_.data() + size_; }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + size_; }
  constexpr std::span<T> span() { return {items_.data(), size_}; }
  constexpr std::span<const T> span() const { return {items_.data(), size_}; }

 private:
  std::array<T, N> items_{};
  std::size_t size_ = 0;
};

}  // namespace kalvora::rules
