// One evaluation never touches the heap. Every allocation of this test
// program goes through the counting operators below; only the ones made
// while a Counting scope is open are counted.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "hand.h"
#include "rules/GameRules.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace kalvora::rules {
namespace {

using test::Hand;

TEST(AllocationTest, NoEvaluationAllocates) {
  Hand joker("7D");
  for (const char* cards :
       {"2S 3H 5C", "AS 2S 3S", "10S 10H 10C", "10S QH 7C", "4S 7H KD", "7S 3C 7C", "2D 9C KH",
        "AS 2C 3S", "9S 9H 9C", "5S 5H 5C", "2D 9D KC", "QS KH AH"}) {
    for (std::int64_t code = -1; code <= 14; ++code) {
      Hand hand(cards);
      allocations = 0;
      counting = true;
      {
        SimpleGame game = GetResult(hand.list, code, joker.list[0]);
        SimpleGame copy = game;
        (void)copy;
      }
      counting = false;
      EXPECT_EQ(allocations.load(), 0) << "code " << code << " " << cards;
    }
  }
}

// The counter itself works, or the test above proves nothing.
TEST(AllocationTest, CounterSeesAllocations) {
  allocations = 0;
  counting = true;
  auto* p = new std::string(100, 'x');
  counting = false;
  delete p;
  EXPECT_GE(allocations.load(), 1);
}

}  // namespace
}  // namespace kalvora::rules
