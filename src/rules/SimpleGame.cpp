#include "rules/SimpleGame.h"

#include "rules/EvaluationSteps.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <utility>

namespace kalvora::rules {

namespace {

std::int64_t V(const Card* card) {
  return static_cast<std::int64_t>(card->Value);
}

// Points are 32-bit; the sums are formed wide so that a card outside the
// enums (refused at the wire, but possible in code) cannot overflow.
std::int32_t Narrow(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}

bool Holds(std::span<Card*> list, const Card* card, std::size_t& at) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == card) {
      at = i;
      return true;
    }
  }
  return false;
}

}  // namespace

SimpleGame::SimpleGame(std::span<Card*> list) {
  detail::EvaluationSteps::Plain(*this, list);
}

SimpleGame::SimpleGame(const SimpleGame& other) : result(other.result) {
  copyFrom(other);
}

SimpleGame::SimpleGame(SimpleGame&& other) noexcept : result(std::move(other.result)) {
  copyFrom(other);
}

SimpleGame& SimpleGame::operator=(const SimpleGame& other) {
  if (this != &other) {
    result = other.result;
    copyFrom(other);
  }
  return *this;
}

SimpleGame& SimpleGame::operator=(SimpleGame&& other) noexcept {
  if (this != &other) {
    result = std::move(other.result);
    copyFrom(other);
  }
  return *this;
}

void SimpleGame::copyFrom(const SimpleGame& other) {
  baseStore_ = other.baseStore_;
  substitutes_ = other.substitutes_;
  ownCount_ = other.ownCount_;
  substituteCount_ = other.substituteCount_;
  for (std::size_t i = 0; i < ownStore_.size(); ++i)
    ownStore_[i] = remap(other.ownStore_[i], other);
  cards = rebase(other.cards, other);
  baseCard = rebase(other.baseCard, other);
}

// A list that lives inside `other` is the same list inside this copy; the
// caller's list is shared as it is.
std::span<Card*> SimpleGame::rebase(std::span<Card*> list, const SimpleGame& other) {
  if (list.data() == other.baseStore_.data()) return {baseStore_.data(), list.size()};
  if (list.data() == other.ownStore_.data()) return {ownStore_.data(), list.size()};
  return list;
}

Card* SimpleGame::remap(Card* card, const SimpleGame& other) {
  for (std::size_t i = 0; i < substitutes_.size(); ++i) {
    if (card == &other.substitutes_[i]) return &substitutes_[i];
  }
  return card;
}

void SimpleGame::sortCard() {
  if (cards.size() == kHandSize) {
    // Each card's place is the number of cards that must come before it:
    // lower ones, and equal ones given earlier (so the sort is stable).
    // Counting instead of comparing and swapping leaves no branch for a
    // random hand to mispredict.
    Card* const c0 = cards[0];
    Card* const c1 = cards[1];
    Card* const c2 = cards[2];
    const auto v0 = c0->Value;
    const auto v1 = c1->Value;
    const auto v2 = c2->Value;
    const std::size_t r0 = std::size_t{v1 < v0} + std::size_t{v2 < v0};
    const std::size_t r1 = std::size_t{v0 <= v1} + std::size_t{v2 < v1};
    const std::size_t r2 = std::size_t{v0 <= v2} + std::size_t{v1 <= v2};
    cards[r0] = c0;
    cards[r1] = c1;
    cards[r2] = c2;
    return;
  }
  // Insertion sort for any other length: stable as well.
  for (std::size_t i = 1; i < cards.size(); ++i) {
    Card* card = cards[i];
    std::size_t j = i;
    for (; j > 0 && cards[j - 1]->Value > card->Value; --j) cards[j] = cards[j - 1];
    cards[j] = card;
  }
}

int SimpleGame::getNumOfSameCard() const {
  assert(cards.size() == kHandSize);
  const bool low = cards[0]->Value == cards[1]->Value;
  const bool high = cards[1]->Value == cards[2]->Value;
  if (low && high) return 3;
  if (low || high) return 2;
  return 1;
}

int SimpleGame::getTotalPoint() const {
  assert(cards.size() == kHandSize);
  return Narrow(V(cards[0]) + 14 * V(cards[1]) + 210 * V(cards[2]));
}

bool SimpleGame::isColor() const {
  assert(cards.size() == kHandSize);
  return cards[0]->Type == cards[1]->Type && cards[1]->Type == cards[2]->Type;
}

bool SimpleGame::isA23() const {
  assert(cards.size() == kHandSize);
  return cards[0]->Value == CardValue::Two && cards[1]->Value == CardValue::Three &&
         cards[2]->Value == CardValue::Ace;
}

bool SimpleGame::isSequence() const {
  return isA23() || (V(cards[1]) == V(cards[0]) + 1 && V(cards[2]) == V(cards[1]) + 1);
}

void SimpleGame::calculateResult() {
  if (cards.size() != kHandSize) {
    result.reset();
    return;
  }
  // The same tests as the named ones, each worked out once.
  const std::int64_t v0 = V(cards[0]);
  const std::int64_t v1 = V(cards[1]);
  const std::int64_t v2 = V(cards[2]);
  const bool low = v0 == v1;
  const bool high = v1 == v2;
  const bool color = (cards[0]->Type == cards[1]->Type) & (cards[1]->Type == cards[2]->Type);
  const bool a23 = (v0 == 2) & (v1 == 3) & (v2 == 14);
  const bool run = a23 | ((v1 == v0 + 1) & (v2 == v1 + 1));
  const std::int64_t total = v0 + 14 * v1 + 210 * v2;
  const std::int64_t runTotal = a23 ? 2 * total : total;

  HandDetail& hand = result.emplace();
  std::int64_t point;
  if (low & high) {
    hand.handType = HandType::Trail;
    point = 15000 + total;
  } else if (run) {
    hand.handType = color ? HandType::PureSequence : HandType::Sequence;
    point = (color ? 12000 : 9000) + runTotal;
  } else if (color) {
    hand.handType = HandType::Color;
    point = 6000 + total;
  } else if (low | high) {
    hand.handType = HandType::Pair;
    point = 3000 + v0 + v1 + v2 + 50 * v1;
  } else {
    hand.handType = HandType::HighCard;
    point = total;
  }
  hand.point = Narrow(point);
  hand.description = detail::kDescriptionTexts[static_cast<std::size_t>(hand.handType)];
  hand.calculateLuckOnHandType();
}

namespace {

// The rule of ArrageByBaseCard only ever asks whether the card at some
// position of `cards` is the record at some position of baseCard. For three
// and three, its whole course is therefore fixed by the nine answers it
// starts from (a swap only moves rows of answers about): 512 patterns. The
// rule is run once per pattern at compile time and the result kept as the
// slot each position takes its card from, two bits a position.
struct Arrangements {
  std::array<std::uint8_t, 512> from{};
};

constexpr Arrangements MakeArrangements() {
  Arrangements table;
  for (unsigned pattern = 0; pattern < 512; ++pattern) {
    // same(p, j): the card first at position p is the record baseCard[j].
    auto same = [pattern](int p, int j) { return ((pattern >> (3 * p + j)) & 1u) != 0; };
    int at[3] = {0, 1, 2};  // which first position's card sits at each position
    for (int i = 0; i < 3; ++i) {
      if (same(at[i], i)) continue;
      int partner = -1;
      for (int j = 0; j < 3 && partner < 0; ++j) {
        if (same(at[j], i)) partner = j;  // cards holds baseCard[i] at j
      }
      for (int k = 0; k < 3 && partner < 0; ++k) {
        if (same(at[i], k)) partner = k;  // baseCard holds cards[i] at k
      }
      if (partner < 0) continue;
      const int moved = at[i];
      at[i] = at[partner];
      at[partner] = moved;
    }
    table.from[pattern] = static_cast<std::uint8_t>(at[0] | at[1] << 2 | at[2] << 4);
  }
  return table;
}

constexpr Arrangements kArrangements = MakeArrangements();

}  // namespace

void SimpleGame::ArrageByBaseCard() {
  if (cards.size() == kHandSize && baseCard.size() == kHandSize) {
    unsigned pattern = 0;
    for (unsigned p = 0; p < 3; ++p) {
      for (unsigned j = 0; j < 3; ++j) {
        pattern |= static_cast<unsigned>(cards[p] == baseCard[j]) << (3 * p + j);
      }
    }
    const unsigned from = kArrangements.from[pattern];
    Card* const was[3] = {cards[0], cards[1], cards[2]};
    cards[0] = was[from & 3u];
    cards[1] = was[(from >> 2) & 3u];
    cards[2] = was[(from >> 4) & 3u];
    return;
  }
  // For each position in turn: keep a card that is home; else fetch
  // baseCard[i] from where it sits in cards; else send cards[i] back to where
  // it was given; else (a substitute where no card passed in belongs) leave it.
  const std::size_t n = cards.size() < baseCard.size() ? cards.size() : baseCard.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cards[i] == baseCard[i]) continue;
    std::size_t at = 0;
    if (Holds(cards, baseCard[i], at)) {
      std::swap(cards[i], cards[at]);
    } else if (Holds(baseCard, cards[i], at) && at < cards.size()) {
      std::swap(cards[at], cards[i]);
    }
  }
}

}  // namespace kalvora::rules
