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

  InlineList() = default;
  // Only the items in use are copied; the slots past them are never read.
  InlineList(const InlineList& other) { *this = other; }
  InlineList& operator=(const InlineList& other) {
    size_ = other.size_;
    for (std::size_t i = 0; i < size_; ++i) items_[i] = other.items_[i];
    return *this;
  }

  // Items past the capacity are dropped; every list of ours has a natural
  // bound (three cards, the members of an enum) that callers stay within.
  constexpr bool push_back(const T& item) {
    if (size_ == N) return false;
    items_[size_++] = item;
    return true;
  }
  // Appends when `keep` holds, writing the slot either way: a split of cards
  // into two lists then runs without a branch per card.
  constexpr void push_back_if(bool keep, const T& item) {
    if (size_ == N) return;
    items_[size_] = item;
    size_ += static_cast<std::size_t>(keep);
  }
  constexpr void clear() { size_ = 0; }
  // For filling the slots directly: set the size after writing them.
  constexpr T* data() { return items_.data(); }
  constexpr void resize(std::size_t size) {
    assert(size <= N);
    size_ = size <= N ? size : N;
  }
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
  // Left uninitialised: a list is made for every evaluation, and only the
  // slots below size_ are ever read.
  std::array<T, N> items_;
  std::size_t size_ = 0;
};

}  // namespace kalvora::rules
