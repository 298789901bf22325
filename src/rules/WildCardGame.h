// The wild-card evaluators: a wild card becomes whatever makes the best hand
// with the plain cards. The substitutes are new records inside the evaluator;
// the caller's list is left sorted ascending, and cards ends with the plain
// cards where they were given and each substitute where its wild card was.
#pragma once

#include <span>

#include "rules/EvaluationSteps.h"
#include "rules/SimpleGame.h"

namespace kalvora::rules {

// Its fields beyond SimpleGame's (wildValues, wildTypes, otherCards,
// wildCards) come from WildLists.
class WildCardGame : public SimpleGame, public WildLists {
 public:
  WildCardGame(std::span<Card*> list, std::span<const CardValue> values);

  // Splits cards into otherCards and wildCards by value or by suit.
  void FindWildcardByValue();
  void FindWildcardByColor();
  // Replaces cards by the plain cards plus substitutes for the wild ones.
  void doBestPossible();

  // Fills cards up to three with new cards of value v, each of a suit not yet
  // held; nothing when cards already holds three.
  void setTrioOf(CardValue v);
  // The lowest suit from Club to Spade that no card in cards has; Club when
  // all four are there.
  CardType findOtherType() const;
  // With one wild card: whether the two plain cards can be part of a run, and
  // the value that completes the best one.
  bool canSequence() const;
  CardValue getSequenceCard() const;

 protected:
  WildCardGame() = default;
};

// Every card of the hand's lowest value is wild.
class LowestWildCardGame : public WildCardGame {
 public:
  explicit LowestWildCardGame(std::span<Card*> list);
};

// Every card of the hand's highest value is wild.
class HighestWildCardGame : public WildCardGame {
 public:
  explicit HighestWildCardGame(std::span<Card*> list);
};

// Every card of a wild suit is wild.
class ColorWildCardGame : public WildCardGame {
 public:
  ColorWildCardGame(std::span<Card*> list, std::span<const CardType> types);
};

}  // namespace kalvora::rules
