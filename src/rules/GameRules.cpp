/*
 * Turns a variation code into a name, an evaluated hand, or the displayed cards that count as
 * wild. GetResult picks the evaluation steps by code and runs them on the object it returns.
 * FindAllJoker works out the wild cards by the same codes but apart from the evaluation, so a
 * change to what is wild in one needs the same change in the other.
 */
#include "rules/GameRules.h"

#include <algorithm>
#include <array>

#include "rules/EvaluationSteps.h"

namespace kalvora::rules {

namespace {

constexpr std::array<CardValue, 4> kAk47Values = {CardValue::Ace, CardValue::King, CardValue::Four,
                                                  CardValue::Seven};

// Indexed by variation code, so the order must follow the codes: entry 5 is "999".
constexpr std::array<std::string_view, 14> kVariationNames = {
    "SIMPLE",      "AK47",         "Joker",    "Lowest Joker",  "Face Off",
    "999",         "Muflis",       "4X Boot",  "Highest Joker", "Teen pe Teen",
    "Color Joker", "Red vs Black", "Lucky 13", "Chatti Baat"};

bool IsAk47(CardValue value) {
  return std::find(kAk47Values.begin(), kAk47Values.end(), value) != kAk47Values.end();
}

// Keeps the order of the views and returns the same pointers; the cards are neither copied nor
// owned.
template <class Pick>
std::vector<CardView*> Select(std::span<CardView*> views, Pick pick) {
  std::vector<CardView*> marked;
  for (CardView* view : views) {
    if (pick(view->GetCard())) marked.push_back(view);
  }
  return marked;
}

// Reorders the caller's list itself; the stable sort leaves cards of equal value in the order they
// had.
void SortByValue(std::span<CardView*> views) {
  std::stable_sort(views.begin(), views.end(), [](const CardView* a, const CardView* b) {
    return a->GetCard().Value < b->GetCard().Value;
  });
}

}  // namespace

std::string_view GetVariationName(std::int64_t variationType) {
  // The range is checked while the code is still signed, because a negative one would become a
  // huge index in the cast below.
  if (variationType < 0 || variationType >= static_cast<std::int64_t>(kVariationNames.size())) {
    return "Simple";
  }
  return kVariationNames[static_cast<std::size_t>(variationType)];
}

SimpleGame GetResult(std::span<Card*> cards, std::int64_t variationType, const Card* joker) {
  // Evaluated straight into the object returned (one named result, so it is
  // built in the caller's place): no evaluator is built and then copied.
  using detail::EvaluationSteps;
  using detail::WildRule;
  SimpleGame game;
  // The wild-card lists are only made for the codes that use them.
  auto wild = [&game, cards](WildRule rule, std::span<const CardValue> values,
                             std::span<const CardType> types) {
    WildLists lists;
    EvaluationSteps::Wild(game, lists, cards, rule, values, types);
  };
  switch (variationType) {
    case Variation::AK47: {
      // The same four wild values every time: set up once, copied per hand.
      static const WildLists ak47 = [] {
        WildLists lists;
        for (CardValue value : kAk47Values) EvaluationSteps::AddWildValue(lists, value);
        return lists;
      }();
      // Wild fills the card lists inside, so each hand needs its own copy of the shared set. The
      // values argument is empty because the copy already holds them.
      WildLists lists = ak47;
      EvaluationSteps::Wild(game, lists, cards, WildRule::Values, {}, {});
      break;
    }
    case Variation::Joker: {
      // Without a joker nothing is wild: plain values, the list left sorted.
      const std::array<CardValue, 1> value = {joker ? joker->Value : CardValue::None};
      // Without a joker the span has length 0, so the None placeholder never joins the wild set.
      wild(WildRule::Values, std::span<const CardValue>(value.data(), joker ? 1 : 0), {});
      break;
    }
    case Variation::LowestJoker:
      wild(WildRule::Lowest, {}, {});
      break;
    case Variation::NineNineNine:
      EvaluationSteps::Game999(game, cards);
      break;
    case Variation::Muflis:
      EvaluationSteps::Muflis(game, cards);
      break;
    case Variation::HighestJoker:
      wild(WildRule::Highest, {}, {});
      break;
    case Variation::TeenPeTeen:
      EvaluationSteps::TeenPeTeen(game, cards);
      break;
    case Variation::ColorJoker: {
      const std::array<CardType, 1> type = {joker ? joker->Type : CardType::Other};
      wild(WildRule::Types, {}, std::span<const CardType>(type.data(), joker ? 1 : 0));
      break;
    }
    case Variation::RedVsBlack:
      EvaluationSteps::RedBlack(game, cards);
      break;
    case Variation::Lucky13:
      EvaluationSteps::Lucky13(game, cards);
      break;
    // Simple, Face Off, 4X Boot, Chatti Baat and unknown codes are scored as a plain hand.
    default:
      EvaluationSteps::Plain(game, cards);
      break;
  }
  return game;
}

std::vector<CardView*> FindAllJoker(std::span<CardView*> cardObjects, std::int64_t variationType,
                                    const CardView* jokerObject) {
  switch (variationType) {
    case Variation::AK47:
      return Select(cardObjects, [](const Card& card) { return IsAk47(card.Value); });
    case Variation::Joker: {
      if (!jokerObject) return {};
      const CardValue wild = jokerObject->GetCard().Value;
      return Select(cardObjects, [wild](const Card& card) { return card.Value == wild; });
    }
    case Variation::LowestJoker:
    case Variation::HighestJoker: {
      // The lowest value is the first card's and the highest the third's
      // once sorted, as the seat always holds three.
      const std::size_t at = variationType == Variation::LowestJoker ? 0 : 2;
      // Sorting comes before the size check, so even a list too short to answer comes back sorted.
      // The lowest value needs one card, the highest needs three.
      SortByValue(cardObjects);
      if (cardObjects.size() <= at) return {};
      const CardValue wild = cardObjects[at]->GetCard().Value;
      // Matches by value and not by position, so 4, 4, 9 under the lowest-value rule marks both
      // 4s.
      return Select(cardObjects, [wild](const Card& card) { return card.Value == wild; });
    }
    case Variation::ColorJoker: {
      if (!jokerObject) return {};
      const CardType wild = jokerObject->GetCard().Type;
      return Select(cardObjects, [wild](const Card& card) { return card.Type == wild; });
    }
    default:
      return {};
  }
}

}  // namespace kalvora::rules
