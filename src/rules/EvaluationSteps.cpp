/*
 * Evaluates a three-card hand on a SimpleGame, with one routine per rule set. KeepCards saves the
 * given order in baseCard and points cards at the caller's list; the hand is then sorted, scored
 * and shown again in the given order. Wild-card rules work between sorting and scoring: the hand
 * is split into wild and plain cards, and a new list is built in the SimpleGame's own storage from
 * kept cards and substitutes. KeepCards refuses a list of any other size, and nothing is
 * evaluated.
 */
#include "rules/EvaluationSteps.h"

#include <bit>
#include <charconv>
#include <utility>

#include "rules/Variations.h"

namespace kalvora::rules::detail {

namespace {

constexpr std::uint32_t kMaskBits = 32;

// The cast turns a negative number into a huge one (-1 becomes 4294967295), so one comparison
// checks both ends. Test this before shifting: a 32-bit shift by 32 or more is undefined.
bool FitsMask(std::int32_t i) {
  return static_cast<std::uint32_t>(i) < kMaskBits;
}

bool IsRed(CardType type) {
  return type == CardType::Diamond || type == CardType::Heart;
}
bool IsBlack(CardType type) {
  return type == CardType::Club || type == CardType::Spade;
}

// The decimal text of a small number, without a stream or an allocation.
void SetNumberText(HandText& text, int number) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)ec;
  text.assign(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

struct Digits {
  int low;
  int middle;
  int high;
};

// Three compare-and-swaps: the second leaves the largest in c, the third orders the other two.
// Digits 9, 5, 2 become 5, 9, 2, then 5, 2, 9, then 2, 5, 9.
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

// Copies pointers, not cards, so later changes made through cards reach the caller's list and
// records. This must run before sorting, or the given order is lost.
bool EvaluationSteps::KeepCards(SimpleGame& game, std::span<Card*> list) {
  if (list.size() != kHandSize) return false;
  for (std::size_t i = 0; i < kHandSize; ++i) game.baseStore_[i] = list[i];
  game.baseCard = {game.baseStore_.data(), kHandSize};
  game.cards = list;
  return true;
}

void EvaluationSteps::RestoreGivenOrder(SimpleGame& game) {
  // cards is a permutation of baseCard here. For three distinct records
  // ArrageByBaseCard puts back exactly the order given, so copy that order
  // instead of searching for it. The same record passed twice keeps the
  // searching rule and its outcome.
  const std::span<Card*> base = game.baseCard;
  if (base[0] != base[1] && base[1] != base[2] && base[0] != base[2]) {
    game.cards[0] = base[0];
    game.cards[1] = base[1];
    game.cards[2] = base[2];
  } else {
    game.ArrageByBaseCard();
  }
}

void EvaluationSteps::Plain(SimpleGame& game, std::span<Card*> list) {
  if (!KeepCards(game, list)) return;
  game.sortCard();
  game.calculateResult();
  RestoreGivenOrder(game);
}

void EvaluationSteps::Muflis(SimpleGame& game, std::span<Card*> list) {
  Plain(game, list);
  if (!game.result) return;
  // Turns the ranking upside down: 15000 becomes 3000 and 500 becomes 17500. The subtraction runs
  // in 64 bits so that an extreme point cannot overflow it. handType and description keep the
  // plain result.
  game.result->point =
      static_cast<std::int32_t>(18000 - static_cast<std::int64_t>(game.result->point));
  game.result->luck = 1.0f - game.result->luck;
}

void EvaluationSteps::TeenPeTeen(SimpleGame& game, std::span<Card*> list) {
  Plain(game, list);
  if (!game.result) return;
  // baseCard is not sorted, so this is the first card as passed in, not the lowest. Only luck and
  // description are replaced.
  const CardValue first = game.baseCard[0]->Value;
  game.result->luck = static_cast<float>(static_cast<int>(first)) / 13.0f;
  game.result->description = "Trio of ";
  game.result->description += RankText(first);
}

void EvaluationSteps::Game999(SimpleGame& game, std::span<Card*> list) {
  if (!KeepCards(game, list)) return;
  game.sortCard();
  const Digits d = SortedDigits(game.cards);
  HandDetail& hand = game.result.emplace();
  hand.handType = HandType::HighCard;
  // The largest digit takes the hundreds place: 2, 9 and 5 give 2 + 50 + 900 = 952, and luck is
  // 952 / 999.
  hand.point = d.low + 10 * d.middle + 100 * d.high;
  SetNumberText(hand.description, hand.point);
  hand.luck = static_cast<float>(hand.point) / 999.0f;
  // Shows the given order by switching to the evaluator's own copy; the caller's list is not put
  // back.
  game.cards = game.baseCard;
}

void EvaluationSteps::Lucky13(SimpleGame& game, std::span<Card*> list) {
  if (!KeepCards(game, list)) return;
  game.sortCard();
  const Digits d = SortedDigits(game.cards);
  int sum = d.low + d.middle + d.high;
  // A sum over 13 counts as nothing: 4 + 5 + 6 = 15 scores 0, while 2 + 4 + 6 = 12 scores 12.
  if (sum > 13) sum = 0;
  HandDetail& hand = game.result.emplace();
  hand.handType = HandType::HighCard;
  hand.point = sum;
  SetNumberText(hand.description, sum);
  hand.luck = static_cast<float>(sum) / 13.0f;
  game.cards = game.baseCard;
}

void EvaluationSteps::RedBlack(SimpleGame& game, std::span<Card*> list) {
  if (!KeepCards(game, list)) return;
  game.sortCard();
  MakeSameColorPossible(game);
  game.calculateResult();
  RestoreGivenOrder(game);
}

// Gives a hand of one colour the middle card's suit, so Club, Spade, Club is scored as three
// Spades. The suits are written into the caller's own records and stay changed after the
// evaluation. It must run before calculateResult.
void EvaluationSteps::MakeSameColorPossible(SimpleGame& game) {
  if (game.cards.size() != kHandSize) return;
  const CardType a = game.cards[0]->Type;
  const CardType b = game.cards[1]->Type;
  const CardType c = game.cards[2]->Type;
  const bool oneColour =
      (IsBlack(a) && IsBlack(b) && IsBlack(c)) || (IsRed(a) && IsRed(b) && IsRed(c));
  if (!oneColour) return;
  game.cards[0]->Type = b;
  game.cards[2]->Type = b;
}

void EvaluationSteps::Wild(SimpleGame& game, WildLists& lists, std::span<Card*> list, WildRule rule,
                           std::span<const CardValue> values, std::span<const CardType> types) {
  // The list passed in stays sorted: only the evaluator's own list, made by
  // DoBestPossible, is put back into the order given.
  if (!KeepCards(game, list)) return;
  // Lowest and Highest read the ends of the sorted list, and the split keeps this order for the
  // sequence tests.
  game.sortCard();
  switch (rule) {
    case WildRule::Values:
      for (CardValue value : values) AddWildValue(lists, value);
      SplitByValue(game, lists);
      break;
    case WildRule::Lowest:
      AddWildValue(lists, game.cards[0]->Value);
      SplitByValue(game, lists);
      break;
    case WildRule::Highest:
      AddWildValue(lists, game.cards[2]->Value);
      SplitByValue(game, lists);
      break;
    case WildRule::Types:
      for (CardType type : types) AddWildType(lists, type);
      SplitByColor(game, lists);
      break;
  }
  DoBestPossible(game, lists);
  game.sortCard();
  game.calculateResult();
  game.ArrageByBaseCard();
}

namespace {

// Adds a wild value or suit once; the bit mask answers for those that fit.
template <class T, std::size_t N>
void AddWild(InlineList<T, N>& list, std::uint32_t& bits, T item) {
  // The mask and the list must change together: IsWild asks only the mask about numbers below 32,
  // so an item pushed straight onto the list would not count as wild.
  const auto i = static_cast<std::int32_t>(item);
  if (FitsMask(i)) {
    if ((bits >> i) & 1u) return;
    bits |= 1u << i;
  } else if (list.contains(item)) {
    return;
  }
  list.push_back(item);
}

template <class T, std::size_t N>
bool IsWild(const InlineList<T, N>& list, std::uint32_t bits, T item) {
  const auto i = static_cast<std::int32_t>(item);
  return FitsMask(i) ? ((bits >> i) & 1u) != 0 : list.contains(item);
}

}  // namespace

void EvaluationSteps::AddWildValue(WildLists& lists, CardValue value) {
  AddWild(lists.wildValues, lists.wildValueBits_, value);
}

void EvaluationSteps::AddWildType(WildLists& lists, CardType type) {
  AddWild(lists.wildTypes, lists.wildTypeBits_, type);
}

namespace {

// Walks the sorted hand once, each card to one list or the other; both slots
// are written and only the right count moves, so no branch depends on the
// cards. (The lists hold three and a hand has three.)
template <class IsWild>
void Split(std::span<Card*> cards, WildLists& lists, IsWild isWild) {
  Card** wild = lists.wildCards.data();
  Card** other = lists.otherCards.data();
  std::size_t wilds = 0;
  std::size_t others = 0;
  // The cap keeps both writes inside the three slots. With 4 and King wild, the hand 4, 9, King
  // gives wild = 4, King and other = 9; the King also written to other[1] lies past the final
  // size.
  for (Card* card : cards.first(cards.size() < 3 ? cards.size() : 3)) {
    const bool w = isWild(*card);
    wild[wilds] = card;
    other[others] = card;
    wilds += static_cast<std::size_t>(w);
    others += static_cast<std::size_t>(!w);
  }
  lists.wildCards.resize(wilds);
  lists.otherCards.resize(others);
}

}  // namespace

void EvaluationSteps::SplitByValue(const SimpleGame& game, WildLists& lists) {
  Split(game.cards, lists, [&lists](const Card& card) {
    return IsWild(lists.wildValues, lists.wildValueBits_, card.Value);
  });
}

void EvaluationSteps::SplitByColor(const SimpleGame& game, WildLists& lists) {
  Split(game.cards, lists, [&lists](const Card& card) {
    return IsWild(lists.wildTypes, lists.wildTypeBits_, card.Type);
  });
}

// Builds the list to be scored. One wild card tries the stronger hand first: a trail from a pair,
// then a sequence, then one suit, then a pair of the higher card b. Two wild cards copy the plain
// one, so a plain 9 becomes three 9s.
void EvaluationSteps::DoBestPossible(SimpleGame& game, const WildLists& lists) {
  StartOwnList(game);
  const auto& other = lists.otherCards;
  switch (lists.wildCards.size()) {
    case 3:
      // Three wild cards are a trail of Aces; wild Aces stay as they are.
      for (Card* card : lists.wildCards) {
        if (card->Value == CardValue::Ace) OwnPush(game, card);
      }
      SetTrioOf(game, CardValue::Ace);
      return;
    case 2:
      OwnPush(game, other[0]);
      SetTrioOf(game, other[0]->Value);
      return;
    case 1: {
      Card* a = other[0];
      Card* b = other[1];
      OwnPush(game, a);
      OwnPush(game, b);
      if (a->Value == b->Value) {
        SetTrioOf(game, a->Value);
      } else if (CanSequence(lists)) {
        // Taking b's suit makes the sequence pure when both plain cards share it.
        AddSubstitute(game, b->Type, GetSequenceCard(lists));
      } else if (a->Type == b->Type) {
        AddSubstitute(game, a->Type, CardValue::Ace);
      } else {
        AddSubstitute(game, FindOtherType(game), b->Value);
      }
      return;
    }
    default:
      for (Card* card : other) OwnPush(game, card);
      return;
  }
}

// The suit is looked up anew each turn because the substitute just added now counts as held. A
// refused substitute must end the loop, as the list would no longer grow.
void EvaluationSteps::SetTrioOf(SimpleGame& game, CardValue v) {
  while (game.cards.size() < kHandSize) {
    if (!AddSubstitute(game, FindOtherType(game), v)) return;
  }
}

CardType EvaluationSteps::FindOtherType(const SimpleGame& game) {
  std::uint32_t held = 0;
  for (const Card* card : game.cards) {
    const auto i = static_cast<std::int32_t>(card->Type);
    held |= FitsMask(i) ? 1u << i : 0u;
  }
  // Club (1) to Spade (4): the lowest one nobody holds, else Club.
  const std::uint32_t free = ~held & 0b11110u;
  // With suits 1 and 4 held, free is 0b01100, and its trailing zeros give suit 2.
  return free == 0 ? CardType::Club : static_cast<CardType>(std::countr_zero(free));
}

bool EvaluationSteps::CanSequence(const WildLists& lists) {
  if (lists.otherCards.size() != 2) return false;
  const CardValue a = lists.otherCards[0]->Value;
  const CardValue b = lists.otherCards[1]->Value;
  if (static_cast<int>(b) - static_cast<int>(a) <= 2) return true;
  return b == CardValue::Ace && (a == CardValue::Two || a == CardValue::Three);
}

// Expects a pair that CanSequence accepted. A gap of two is filled in the middle (5 and 7 take 6);
// neighbours take the next value up (5 and 6 take 7). The pairs tested first are exceptions: Two
// and Three, for one, take the Ace and not the Four.
CardValue EvaluationSteps::GetSequenceCard(const WildLists& lists) {
  const CardValue a = lists.otherCards[0]->Value;
  const CardValue b = lists.otherCards[1]->Value;
  if (a == CardValue::King && b == CardValue::Ace) return CardValue::Queen;
  if (a == CardValue::Two && b == CardValue::Three) return CardValue::Ace;
  if (a == CardValue::Two && b == CardValue::Ace) return CardValue::Three;
  if (a == CardValue::Three && b == CardValue::Ace) return CardValue::Two;
  const int low = static_cast<int>(a);
  const int high = static_cast<int>(b);
  return static_cast<CardValue>(high - low == 2 ? low + 1 : high + 1);
}

void EvaluationSteps::StartOwnList(SimpleGame& game) {
  game.ownCount_ = 0;
  game.cards = {game.ownStore_.data(), 0};
}

void EvaluationSteps::OwnPush(SimpleGame& game, Card* card) {
  if (game.ownCount_ == game.ownStore_.size()) return;
  game.ownStore_[game.ownCount_++] = card;
  game.cards = {game.ownStore_.data(), game.ownCount_};
}

bool EvaluationSteps::AddSubstitute(SimpleGame& game, CardType type, CardValue value) {
  // Both limits are checked before a slot is taken, so no substitute is used up without a place in
  // the list.
  if (game.substituteCount_ == game.substitutes_.size() ||
      game.ownCount_ == game.ownStore_.size()) {
    return false;
  }
  Card* card = &game.substitutes_[game.substituteCount_++];
  *card = Card(type, value);
  OwnPush(game, card);
  return true;
}

}  // namespace kalvora::rules::detail
