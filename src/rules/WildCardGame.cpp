#include "rules/WildCardGame.h"

namespace kalvora::rules {

WildCardGame::WildCardGame(std::span<Card*> list, std::span<const CardValue> values) {
  if (!beginEvaluation(list)) return;
  for (CardValue value : values) addWildValue(value);
  FindWildcardByValue();
  finishEvaluation();
}

bool WildCardGame::beginEvaluation(std::span<Card*> list) {
  if (!keepCards(list)) return false;
  sortCard();
  return true;
}

void WildCardGame::finishEvaluation() {
  doBestPossible();
  sortCard();
  calculateResult();
  ArrageByBaseCard();
}

void WildCardGame::addWildValue(CardValue value) {
  if (!wildValues.contains(value)) wildValues.push_back(value);
}

void WildCardGame::addWildType(CardType type) {
  if (!wildTypes.contains(type)) wildTypes.push_back(type);
}

void WildCardGame::FindWildcardByValue() {
  otherCards.clear();
  wildCards.clear();
  for (Card* card : cards) {
    if (wildValues.contains(card->Value)) {
      wildCards.push_back(card);
    } else {
      otherCards.push_back(card);
    }
  }
}

void WildCardGame::FindWildcardByColor() {
  otherCards.clear();
  wildCards.clear();
  for (Card* card : cards) {
    if (wildTypes.contains(card->Type)) {
      wildCards.push_back(card);
    } else {
      otherCards.push_back(card);
    }
  }
}

void WildCardGame::doBestPossible() {
  startOwnList();
  switch (wildCards.size()) {
    case 3:
      // Three wild cards are a trail of Aces; wild Aces stay as they are.
      for (Card* card : wildCards) {
        if (card->Value == CardValue::Ace) ownPush(card);
      }
      setTrioOf(CardValue::Ace);
      return;
    case 2:
      ownPush(otherCards[0]);
      setTrioOf(otherCards[0]->Value);
      return;
    case 1: {
      Card* a = otherCards[0];
      Card* b = otherCards[1];
      ownPush(a);
      ownPush(b);
      if (a->Value == b->Value) {
        setTrioOf(a->Value);
      } else if (canSequence()) {
        addSubstitute(b->Type, getSequenceCard());
      } else if (a->Type == b->Type) {
        addSubstitute(a->Type, CardValue::Ace);
      } else {
        addSubstitute(findOtherType(), b->Value);
      }
      return;
    }
    default:
      for (Card* card : otherCards) ownPush(card);
      return;
  }
}

void WildCardGame::setTrioOf(CardValue v) {
  while (cards.size() < kHandSize) addSubstitute(findOtherType(), v);
}

CardType WildCardGame::findOtherType() const {
  for (std::int32_t suit = 1; suit <= kHighestCardType; ++suit) {
    bool held = false;
    for (const Card* card : cards) held = held || static_cast<std::int32_t>(card->Type) == suit;
    if (!held) return static_cast<CardType>(suit);
  }
  return CardType::Club;
}

bool WildCardGame::canSequence() const {
  if (otherCards.size() != 2) return false;
  const CardValue a = otherCards[0]->Value;
  const CardValue b = otherCards[1]->Value;
  if (static_cast<int>(b) - static_cast<int>(a) <= 2) return true;
  return b == CardValue::Ace && (a == CardValue::Two || a == CardValue::Three);
}

CardValue WildCardGame::getSequenceCard() const {
  const CardValue a = otherCards[0]->Value;
  const CardValue b = otherCards[1]->Value;
  if (a == CardValue::King && b == CardValue::Ace) return CardValue::Queen;
  if (a == CardValue::Two && b == CardValue::Three) return CardValue::Ace;
  if (a == CardValue::Two && b == CardValue::Ace) return CardValue::Three;
  if (a == CardValue::Three && b == CardValue::Ace) return CardValue::Two;
  const int low = static_cast<int>(a);
  const int high = static_cast<int>(b);
  return static_cast<CardValue>(high - low == 2 ? low + 1 : high + 1);
}

LowestWildCardGame::LowestWildCardGame(std::span<Card*> list) {
  if (!beginEvaluation(list)) return;
  addWildValue(cards[0]->Value);
  FindWildcardByValue();
  finishEvaluation();
}

HighestWildCardGame::HighestWildCardGame(std::span<Card*> list) {
  if (!beginEvaluation(list)) return;
  addWildValue(cards[2]->Value);
  FindWildcardByValue();
  finishEvaluation();
}

ColorWildCardGame::ColorWildCardGame(std::span<Card*> list, std::span<const CardType> types) {
  if (!beginEvaluation(list)) return;
  for (CardType type : types) addWildType(type);
  FindWildcardByColor();
  finishEvaluation();
}

}  // namespace kalvora::rules
