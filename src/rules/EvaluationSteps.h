// The steps the evaluators are made of, over a SimpleGame. The evaluator
// classes run them from their constructors; GetResult runs them on the
// object it returns, so no evaluator is built and then copied. Internal to
// the rules library.
#pragma once

#include <cstdint>
#include <span>

#include "rules/Card.h"
#include "rules/InlineList.h"
#include "rules/SimpleGame.h"

namespace kalvora::rules {

// The working lists of a wild-card evaluation; WildCardGame's own fields.
struct WildLists {
  // Values that are wild (distinct, in the order given).
  InlineList<CardValue, 16> wildValues;
  // Suits that are wild (ColorWildCardGame).
  InlineList<CardType, 8> wildTypes;
  // The hand's cards that are not wild, ascending.
  InlineList<Card*, 3> otherCards;
  // The hand's wild cards, ascending.
  InlineList<Card*, 3> wildCards;

 private:
  friend struct detail::EvaluationSteps;
  // The wild sets again as bit masks, for the values and suits that fit, so
  // that splitting a hand asks one bit per card.
  std::uint32_t wildValueBits_ = 0;
  std::uint32_t wildTypeBits_ = 0;
};

namespace detail {

enum class WildRule {
  Values,   // the given values
  Lowest,   // the value of the lowest card
  Highest,  // the value of the highest card
  Types,    // the given suits
};

struct EvaluationSteps {
  static constexpr std::size_t kHandSize = SimpleGame::kHandSize;

  // baseCard becomes a copy of the list and cards the list itself; false
  // (nothing kept) unless the list holds three cards.
  static bool KeepCards(SimpleGame& game, std::span<Card*> list);
  // ArrageByBaseCard when cards holds just the records given.
  static void RestoreGivenOrder(SimpleGame& game);

  static void Plain(SimpleGame& game, std::span<Card*> list);
  static void Muflis(SimpleGame& game, std::span<Card*> list);
  static void TeenPeTeen(SimpleGame& game, std::span<Card*> list);
  static void Game999(SimpleGame& game, std::span<Card*> list);
  static void Lucky13(SimpleGame& game, std::span<Card*> list);
  static void RedBlack(SimpleGame& game, std::span<Card*> list);
  static void MakeSameColorPossible(SimpleGame& game);

  static void Wild(SimpleGame& game, WildLists& lists, std::span<Card*> list, WildRule rule,
                   std::span<const CardValue> values, std::span<const CardType> types);
  static void AddWildValue(WildLists& lists, CardValue value);
  static void AddWildType(WildLists& lists, CardType type);
  static void SplitByValue(const SimpleGame& game, WildLists& lists);
  static void SplitByColor(const SimpleGame& game, WildLists& lists);
  static void DoBestPossible(SimpleGame& game, const WildLists& lists);
  static void SetTrioOf(SimpleGame& game, CardValue v);
  static CardType FindOtherType(const SimpleGame& game);
  static bool CanSequence(const WildLists& lists);
  static CardValue GetSequenceCard(const WildLists& lists);

 private:
  static void StartOwnList(SimpleGame& game);
  static void OwnPush(SimpleGame& game, Card* card);
  static bool AddSubstitute(SimpleGame& game, CardType type, CardValue value);
};

}  // namespace detail
}  // namespace kalvora::rules
