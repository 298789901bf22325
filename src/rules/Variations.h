// The variation evaluators that change how a plain hand is scored or read:
// Muflis, Teen pe Teen, 999, Lucky 13 and Red vs Black. Each does all its work
// in its constructor; a list of other than three cards is left unevaluated.
#pragma once

#include <span>

#include "rules/SimpleGame.h"

namespace kalvora::rules {

// Lowest wins: plain evaluation, then point = 18000 - point and
// luck = 1 - luck; type and description stay.
class Muflis : public SimpleGame {
 public:
  explicit Muflis(std::span<Card*> list);
};

// Plain point and type; luck and description come from the first card dealt
// (luck = value / 13, description "Trio of " + rank).
class TeenPeTeen : public SimpleGame {
 public:
  explicit TeenPeTeen(std::span<Card*> list);
};

// The largest three-digit number the cards' digits form (Two to Nine are
// their own digit, Ten to Ace are 0). The caller's list is left sorted;
// cards is baseCard, the order given.
class Game999 : public SimpleGame {
 public:
  explicit Game999(std::span<Card*> list);
};

// The sum of the same digits, 0 when above 13; 13 is the best hand. The
// caller's list is left sorted; cards is baseCard, the order given.
class Lucky13 : public SimpleGame {
 public:
  explicit Lucky13(std::span<Card*> list);
};

// A hand of one colour plays as one suit: the lowest and highest card take
// the middle card's suit. The records passed in are changed, so the seat's
// displayed cards show the new suits.
class RedBlackGame : public SimpleGame {
 public:
  explicit RedBlackGame(std::span<Card*> list);

  void makeSameColorPossible();
};

// The digit a card stands for in 999 and Lucky 13.
int CardDigit(CardValue value);

}  // namespace kalvora::rules
