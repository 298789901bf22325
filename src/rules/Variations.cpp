#include "rules/Variations.h"

#include "rules/EvaluationSteps.h"

namespace kalvora::rules {

using detail::EvaluationSteps;

int CardDigit(CardValue value) {
  const auto v = static_cast<int>(value);
  // None and Joker never reach a hand; they count as 0 like the face cards.
  return v >= 2 && v <= 9 ? v : 0;
}

Muflis::Muflis(std::span<Card*> list) {
  EvaluationSteps::Muflis(*this, list);
}

TeenPeTeen::TeenPeTeen(std::span<Card*> list) {
  EvaluationSteps::TeenPeTeen(*this, list);
}

Game999::Game999(std::span<Card*> list) {
  EvaluationSteps::Game999(*this, list);
}

Lucky13::Lucky13(std::span<Card*> list) {
  EvaluationSteps::Lucky13(*this, list);
}

RedBlackGame::RedBlackGame(std::span<Card*> list) {
  EvaluationSteps::RedBlack(*this, list);
}

void RedBlackGame::makeSameColorPossible() {
  EvaluationSteps::MakeSameColorPossible(*this);
}

}  // namespace kalvora::rules
