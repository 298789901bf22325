/*
 * Evaluates hands with wild cards by handing the work to EvaluationSteps. The constructors run the
 * whole evaluation through Wild and differ only in the rule and in the list of values or suits
 * they supply; the other methods expose single steps of it.
 */
#include "rules/WildCardGame.h"

namespace kalvora::rules {

using detail::EvaluationSteps;
using detail::WildRule;

WildCardGame::WildCardGame(std::span<Card*> list, std::span<const CardValue> values) {
  EvaluationSteps::Wild(*this, *this, list, WildRule::Values, values, {});
}

void WildCardGame::FindWildcardByValue() {
  EvaluationSteps::SplitByValue(*this, *this);
}

void WildCardGame::FindWildcardByColor() {
  EvaluationSteps::SplitByColor(*this, *this);
}

void WildCardGame::doBestPossible() {
  EvaluationSteps::DoBestPossible(*this, *this);
}

void WildCardGame::setTrioOf(CardValue v) {
  EvaluationSteps::SetTrioOf(*this, v);
}

CardType WildCardGame::findOtherType() const {
  return EvaluationSteps::FindOtherType(*this);
}

bool WildCardGame::canSequence() const {
  return EvaluationSteps::CanSequence(*this);
}

CardValue WildCardGame::getSequenceCard() const {
  return EvaluationSteps::GetSequenceCard(*this);
}

// The base's protected default constructor evaluates nothing, so the hand goes through Wild once.
// The rule needs no values or types, hence the two empty lists.
LowestWildCardGame::LowestWildCardGame(std::span<Card*> list) {
  EvaluationSteps::Wild(*this, *this, list, WildRule::Lowest, {}, {});
}

HighestWildCardGame::HighestWildCardGame(std::span<Card*> list) {
  EvaluationSteps::Wild(*this, *this, list, WildRule::Highest, {}, {});
}

ColorWildCardGame::ColorWildCardGame(std::span<Card*> list, std::span<const CardType> types) {
  EvaluationSteps::Wild(*this, *this, list, WildRule::Types, {}, types);
}

}  // namespace kalvora::rules
