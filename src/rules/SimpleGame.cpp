#include "rules/SimpleGame.h"

#include <cassert>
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
  if (!keepCards(list)) return;
  sortCard();
  calculateResult();
  ArrageByBaseCard();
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

bool SimpleGame::keepCards(std::span<Card*> list) {
  if (list.size() != kHandSize) return false;
  for (std::size_t i = 0; i < kHandSize; ++i) baseStore_[i] = list[i];
  baseCard = {baseStore_.data(), kHandSize};
  cards = list;
  return true;
}

void SimpleGame::startOwnList() {
  ownCount_ = 0;
  cards = {ownStore_.data(), 0};
}

void SimpleGame::ownPush(Card* card) {
  if (ownCount_ == ownStore_.size()) return;
  ownStore_[ownCount_++] = card;
  cards = {ownStore_.data(), ownCount_};
}

Card* SimpleGame::addSubstitute(CardType type, CardValue value) {
  if (substituteCount_ == substitutes_.size() || ownCount_ == ownStore_.size()) return nullptr;
  Card* card = &substitutes_[substituteCount_++];
  *card = Card(type, value);
  ownPush(card);
  return card;
}

void SimpleGame::sortCard() {
  // Insertion sort: stable, and for three cards two or three comparisons.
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
  HandDetail& detail = result.emplace();
  const int same = getNumOfSameCard();
  const std::int64_t total = getTotalPoint();
  const std::int64_t runFactor = isA23() ? 2 : 1;
  std::int64_t point;
  if (same == 3) {
    detail.handType = HandType::Trail;
    point = 15000 + total;
  } else if (isSequence()) {
    if (isColor()) {
      detail.handType = HandType::PureSequence;
      point = 12000 + runFactor * total;
    } else {
      detail.handType = HandType::Sequence;
      point = 9000 + runFactor * total;
    }
  } else if (isColor()) {
    detail.handType = HandType::Color;
    point = 6000 + total;
  } else if (same == 2) {
    detail.handType = HandType::Pair;
    point = 3000 + V(cards[0]) + V(cards[1]) + V(cards[2]) + 50 * V(cards[1]);
  } else {
    detail.handType = HandType::HighCard;
    point = total;
  }
  detail.point = Narrow(point);
  detail.description = HandTypeDescription(detail.handType);
  detail.calculateLuckOnHandType();
}

void SimpleGame::ArrageByBaseCard() {
  const std::size_t n = cards.size() < baseCard.size() ? cards.size() : baseCard.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cards[i] == baseCard[i]) continue;
    std::size_t at = 0;
    if (Holds(cards, baseCard[i], at)) {
      std::swap(cards[i], cards[at]);
    } else if (Holds(baseCard, cards[i], at) && at < cards.size()) {
      // A card passed in sits where a substitute belongs: send it home.
      std::swap(cards[at], cards[i]);
    }
  }
}

}  // namespace kalvora::rules
