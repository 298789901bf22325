/*
 * Scores a three-card hand under a variation code, giving the answers the evaluators are compared
 * with. NaiveEvaluate picks the rule: Digits for codes 5 and 12, otherwise Plain, reached directly
 * or through Wild, which first swaps the wild cards for chosen ones. Some codes then change the
 * point, luck or description that Plain returned. The work is done on copies, and no state is kept
 * between calls.
 */
#include "naive_rules.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace kalvora::bench {

namespace {

using rules::Card;
using rules::CardType;
using rules::CardValue;

int V(const Card& c) {
  return static_cast<int>(c.Value);
}

std::vector<Card> Sorted(std::vector<Card> cards) {
  std::stable_sort(cards.begin(), cards.end(),
                   [](const Card& a, const Card& b) { return V(a) < V(b); });
  return cards;
}

NaiveResult Plain(const std::vector<Card>& given) {
  std::vector<Card> cards = Sorted(given);
  std::map<int, int> counts;
  std::set<int> suits;
  for (const Card& c : cards) {
    counts[V(c)]++;
    suits.insert(static_cast<int>(c.Type));
  }
  int most = 0;
  for (const auto& [value, count] : counts) most = std::max(most, count);
  const bool color = suits.size() == 1;
  const bool a23 = V(cards[0]) == 2 && V(cards[1]) == 3 && V(cards[2]) == 14;
  const bool run = a23 || (V(cards[1]) == V(cards[0]) + 1 && V(cards[2]) == V(cards[1]) + 1);
  // The weights compare the highest rank first, then the middle, then the lowest: 2, 9, K gives 2
  // + 126 + 2730 = 2858.
  const int total = V(cards[0]) + 14 * V(cards[1]) + 210 * V(cards[2]);
  // Doubling puts A-2-3 (2 * 2984 = 5968) above A-K-Q (3134) among runs of the same type.
  const int m = a23 ? 2 : 1;
  NaiveResult r;
  if (most == 3) {
    r.handType = 5;
    r.point = 15000 + total;
  } else if (color && run) {
    r.handType = 4;
    r.point = 12000 + m * total;
  } else if (run) {
    r.handType = 3;
    r.point = 9000 + m * total;
  } else if (color) {
    // Tested before the pair, since a hand filled by Wild can be both: 5, A, A of one suit counts
    // as Color.
    r.handType = 2;
    r.point = 6000 + total;
  } else if (most == 2) {
    r.handType = 1;
    // In sorted order the middle card always belongs to the pair. A pair one rank higher adds 52,
    // more than the 12 the odd card can make up.
    r.point = 3000 + V(cards[0]) + V(cards[1]) + V(cards[2]) + 50 * V(cards[1]);
  } else {
    r.handType = 0;
    r.point = total;
  }
  const std::vector<std::string> names = {"High Card", "Pair",          "Color",
                                          "Sequence",  "Pure Sequence", "Trail"};
  const std::vector<float> starts = {0.0f, 0.4f, 0.6f, 0.77f, 0.87f, 0.97f};
  const std::vector<float> ends = {0.4f, 0.6f, 0.77f, 0.87f, 0.97f, 1.0f};
  r.description = names[r.handType];
  const float width = ends[r.handType] - starts[r.handType];
  // Spreads the points above the type's base over its luck band: K, K, 2 scores 3678, so 0.4 + 678
  // * 0.2 / 3000 = 0.4452.
  r.luck = starts[r.handType] + static_cast<float>(r.point - r.handType * 3000) * width / 3000.0f;
  r.cards = cards;
  return r;
}

CardType FreeSuit(const std::vector<Card>& cards) {
  for (int s = 1; s <= 4; ++s) {
    if (std::none_of(cards.begin(), cards.end(),
                     [s](const Card& c) { return static_cast<int>(c.Type) == s; })) {
      return static_cast<CardType>(s);
    }
  }
  return CardType::Club;
}

// Each new card takes a suit not yet in the hand, counting those just added, so no card appears
// twice.
void FillTrio(std::vector<Card>& cards, CardValue v) {
  while (cards.size() < 3) cards.push_back(Card(FreeSuit(cards), v));
}

NaiveResult Wild(const std::vector<Card>& given, const std::function<bool(const Card&)>& isWild) {
  std::vector<Card> sorted = Sorted(given);
  std::vector<Card> plain;
  std::vector<Card> wild;
  for (const Card& c : sorted) (isWild(c) ? wild : plain).push_back(c);
  std::vector<Card> hand;
  if (wild.size() == 3) {
    for (const Card& c : wild) {
      if (c.Value == CardValue::Ace) hand.push_back(c);
    }
    FillTrio(hand, CardValue::Ace);
  } else if (wild.size() == 2) {
    hand = plain;
    FillTrio(hand, plain[0].Value);
  } else if (wild.size() == 1) {
    const Card a = plain[0];
    const Card b = plain[1];
    hand = plain;
    // Equal ranks pass this test too, so the trio branch must come first. The run is tried before
    // the shared suit, so two suited cards can become a Pure Sequence.
    const bool canRun = V(b) - V(a) <= 2 || (V(b) == 14 && (V(a) == 2 || V(a) == 3));
    if (V(a) == V(b)) {
      FillTrio(hand, a.Value);
    } else if (canRun) {
      // 2 and 3 take the ace because Plain doubles A-2-3; 5 and 7 take 6; 5 and 6 take 7. K and A
      // need their own case, since one above the ace would be 15.
      int value;
      if (V(a) == 13 && V(b) == 14) {
        value = 12;
      } else if (V(a) == 2 && V(b) == 3) {
        value = 14;
      } else if (V(a) == 2 && V(b) == 14) {
        value = 3;
      } else if (V(a) == 3 && V(b) == 14) {
        value = 2;
      } else if (V(b) - V(a) == 2) {
        value = V(a) + 1;
      } else {
        value = V(b) + 1;
      }
      hand.push_back(Card(b.Type, static_cast<CardValue>(value)));
    } else if (a.Type == b.Type) {
      hand.push_back(Card(a.Type, CardValue::Ace));
    } else {
      hand.push_back(Card(FreeSuit(hand), b.Value));
    }
  } else {
    hand = plain;
  }
  return Plain(hand);
}

NaiveResult Digits(const std::vector<Card>& given, bool sum) {
  std::vector<int> digits;
  // Ranks from 10 up, the ace included, count as 0. For 4, 9, K the largest digit leads and gives
  // 940, while the sum gives 13, the highest that stands; 14 or more becomes 0.
  for (const Card& c : given) digits.push_back(V(c) >= 2 && V(c) <= 9 ? V(c) : 0);
  std::sort(digits.begin(), digits.end());
  NaiveResult r;
  if (sum) {
    r.point = digits[0] + digits[1] + digits[2];
    if (r.point > 13) r.point = 0;
    r.luck = static_cast<float>(r.point) / 13.0f;
  } else {
    r.point = digits[0] + 10 * digits[1] + 100 * digits[2];
    r.luck = static_cast<float>(r.point) / 999.0f;
  }
  r.description = std::to_string(r.point);
  r.cards = Sorted(given);
  return r;
}

bool IsRed(CardType t) {
  return t == CardType::Diamond || t == CardType::Heart;
}
bool IsBlack(CardType t) {
  return t == CardType::Club || t == CardType::Spade;
}

}  // namespace

std::optional<NaiveResult> NaiveEvaluate(const std::vector<Card>& given, std::int64_t variation,
                                         std::optional<Card> joker) {
  if (given.size() != 3) return std::nullopt;
  switch (variation) {
    case 1:
      return Wild(given, [](const Card& c) {
        const std::set<int> wild = {14, 13, 4, 7};
        return wild.count(V(c)) > 0;
      });
    case 2:
      // Without a joker no card is wild and the hand is scored as dealt; code 10 does the same.
      return Wild(given, [joker](const Card& c) { return joker && c.Value == joker->Value; });
    case 3: {
      // Cards tied for lowest are all wild: 5, 5, 9 becomes a trio of nines.
      const int low = V(Sorted(given)[0]);
      return Wild(given, [low](const Card& c) { return V(c) == low; });
    }
    case 5:
      return Digits(given, false);
    case 6: {
      NaiveResult r = Plain(given);
      // Turns the ranking round: 2, 3, 5 of mixed suits goes from 1094 to 16906. The type and
      // description stay those of the hand itself.
      r.point = 18000 - r.point;
      r.luck = 1.0f - r.luck;
      return r;
    }
    case 8: {
      const int high = V(Sorted(given)[2]);
      return Wild(given, [high](const Card& c) { return V(c) == high; });
    }
    case 9: {
      NaiveResult r = Plain(given);
      // Uses the first card as given, not as sorted, so the caller's order changes the luck and
      // the description.
      r.luck = static_cast<float>(V(given[0])) / 13.0f;
      r.description = "Trio of " + rules::RankText(given[0].Value);
      return r;
    }
    case 10:
      return Wild(given, [joker](const Card& c) { return joker && c.Type == joker->Type; });
    case 11: {
      std::vector<Card> cards = Sorted(given);
      const bool allRed =
          std::all_of(cards.begin(), cards.end(), [](const Card& c) { return IsRed(c.Type); });
      const bool allBlack =
          std::all_of(cards.begin(), cards.end(), [](const Card& c) { return IsBlack(c.Type); });
      if (allRed || allBlack) {
        // Once the suits are one, Plain gives at least a Color: red 4, 9, K scores 6000 + 2860 =
        // 8860.
        cards[0].Type = cards[1].Type;
        cards[2].Type = cards[1].Type;
      }
      return Plain(cards);
    }
    case 12:
      return Digits(given, true);
    default:
      return Plain(given);
  }
}

}  // namespace kalvora::bench
