#include "rules/Variations.h"

#include <charconv>
#include <utility>

namespace kalvora::rules {

namespace {

bool IsRed(CardType type) {
  return type == CardType::Diamond || type == CardType::Heart;
}
bool IsBlack(CardType type) {
  return type == CardType::Club || type == CardType::Spade;
}

// The decimal text of a small number, written without going through a
// stream or an allocation.
void SetNumberText(std::string& text, int number) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)ec;
  text.assign(buffer, end);
}

struct Digits {
  int low;
  int middle;
  int high;
};

Digits SortedDigits(std::span<Card*> cards) {
  int a = CardDigit(cards[0]->Value);
  int b = CardDigit(cards[1]->Value);
  int c = CardDigit(cards[2]->Value);
  if (b < a) std::swap(a, b);
  if (c < b) std::swap(b, c);
  if (b < a) std::swap(a, b);
  return {a, b, c};
}

}  // namespace

int CardDigit(CardValue value) {
  const auto v = static_cast<int>(value);
  // None and Joker never reach a hand; they count as 0 like the face cards.
  return v >= 2 && v <= 9 ? v : 0;
}

Muflis::Muflis(std::span<Card*> list) : SimpleGame(list) {
  if (!result) return;
  result->point = static_cast<std::int32_t>(18000 - static_cast<std::int64_t>(result->point));
  result->luck = 1.0f - result->luck;
}

TeenPeTeen::TeenPeTeen(std::span<Card*> list) : SimpleGame(list) {
  if (!result) return;
  const CardValue first = baseCard[0]->Value;
  result->luck = static_cast<float>(static_cast<int>(first)) / 13.0f;
  result->description = "Trio of ";
  result->description += RankText(first);
}

Game999::Game999(std::span<Card*> list) {
  if (!keepCards(list)) return;
  sortCard();
  const Digits d = SortedDigits(cards);
  HandDetail& detail = result.emplace();
  detail.handType = HandType::HighCard;
  detail.point = d.low + 10 * d.middle + 100 * d.high;
  SetNumberText(detail.description, detail.point);
  detail.luck = static_cast<float>(detail.point) / 999.0f;
  useBaseCardAsCards();
}

Lucky13::Lucky13(std::span<Card*> list) {
  if (!keepCards(list)) return;
  sortCard();
  const Digits d = SortedDigits(cards);
  int sum = d.low + d.middle + d.high;
  if (sum > 13) sum = 0;
  HandDetail& detail = result.emplace();
  detail.handType = HandType::HighCard;
  detail.point = sum;
  SetNumberText(detail.description, sum);
  detail.luck = static_cast<float>(sum) / 13.0f;
  useBaseCardAsCards();
}

RedBlackGame::RedBlackGame(std::span<Card*> list) {
  if (!keepCards(list)) return;
  sortCard();
  makeSameColorPossible();
  calculateResult();
  ArrageByBaseCard();
}

void RedBlackGame::makeSameColorPossible() {
  if (cards.size() != kHandSize) return;
  const CardType a = cards[0]->Type;
  const CardType b = cards[1]->Type;
  const CardType c = cards[2]->Type;
  const bool oneColour =
      (IsBlack(a) && IsBlack(b) && IsBlack(c)) || (IsRed(a) && IsRed(b) && IsRed(c));
  if (!oneColour) return;
  cards[0]->Type = b;
  cards[2]->Type = b;
}

}  // namespace kalvora::rules
