/*
 * Checks how a numeric variation code selects a name, a hand evaluator and the set of wild cards.
 * The tests run from tables: Hand turns a row's codes into cards, the function under test gets
 * pointers to them, and the outcome is compared as points, type or text. Some codes leave the
 * caller's list sorted, so the card tests build fresh cards for each row and also check the order
 * of the list afterwards. Codes outside 0 to 13 are tried too, out to the limits of the integer
 * type.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hand.h"
#include "rules/GameRules.h"

namespace kalvora::rules {
namespace {

using test::Codes;
using test::Hand;
using test::Text;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(GameRulesTest, VariationNames) {
  // Code 0 has a spelling of its own, "SIMPLE"; negative codes and codes above 13 fall back to
  // "Simple".
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "SIMPLE"},        {1, "AK47"},         {2, "Joker"},        {3, "Lowest Joker"},
      {4, "Face Off"},      {5, "999"},          {6, "Muflis"},       {7, "4X Boot"},
      {8, "Highest Joker"}, {9, "Teen pe Teen"}, {10, "Color Joker"}, {11, "Red vs Black"},
      {12, "Lucky 13"},     {13, "Chatti Baat"}, {14, "Simple"},      {-1, "Simple"},
      {1000, "Simple"},     {kMin, "Simple"},    {kMax, "Simple"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(GetVariationName(code), name) << code;
}

struct DispatchCase {
  std::int64_t code;
  const char* joker;
  HandType type;
  int point;
  const char* description;
  // True when the list ends in ascending order of value, false when it ends in the order given.
  bool leavesListSorted;
};

// One hand, K♣ 9♣ 2♦, under every code: each evaluator reads it differently.
TEST(GameRulesTest, GetResultPicksTheEvaluatorOfTheCode) {
  // The points tell what a wild card became. 3470 is 3000 + 52 * 9 + 2, so the King served as a
  // second Nine; 9131 is 6000 + 9 + 14 * 13 + 210 * 14, so the Two served as an Ace of Clubs. With
  // both Clubs wild they join the Two as a trail, 15000 + 225 * 2.
  const DispatchCase cases[] = {
      {0, nullptr, HandType::HighCard, 2858, "High Card", false},
      {1, nullptr, HandType::Pair, 3470, "Pair", true},    // the King is wild
      {2, "2H", HandType::Color, 9131, "Color", true},     // the Two is wild
      {3, nullptr, HandType::Color, 9131, "Color", true},  // the lowest, the Two
      {4, nullptr, HandType::HighCard, 2858, "High Card", false},
      {5, nullptr, HandType::HighCard, 920, "920", true},
      {6, nullptr, HandType::HighCard, 15142, "High Card", false},
      {7, nullptr, HandType::HighCard, 2858, "High Card", false},
      {8, nullptr, HandType::Pair, 3470, "Pair", true},  // the highest, the King
      {9, nullptr, HandType::HighCard, 2858, "Trio of K", false},
      {10, "5C", HandType::Trail, 15450, "Trail", true},  // both Clubs are wild
      {11, nullptr, HandType::HighCard, 2858, "High Card", false},
      {12, nullptr, HandType::HighCard, 11, "11", true},
      {13, nullptr, HandType::HighCard, 2858, "High Card", false},
      {14, nullptr, HandType::HighCard, 2858, "High Card", false},
      {-1, nullptr, HandType::HighCard, 2858, "High Card", false},
      {kMin, nullptr, HandType::HighCard, 2858, "High Card", false},
      {kMax, nullptr, HandType::HighCard, 2858, "High Card", false},
      // Without a joker no card is wild in the joker variations.
      {2, nullptr, HandType::HighCard, 2858, "High Card", true},
      {10, nullptr, HandType::HighCard, 2858, "High Card", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " joker " << (c.joker ? c.joker : "-"));
    Hand hand("KC 9C 2D");
    // GetResult receives a pointer into this Hand's records, so it has to live until the call is
    // over. Hand cannot be copied, hence emplace.
    std::optional<Hand> joker;
    if (c.joker) joker.emplace(c.joker);
    const SimpleGame game = GetResult(hand.list, c.code, joker ? joker->list[0] : nullptr);
    ASSERT_TRUE(game.result);
    EXPECT_EQ(game.result->handType, c.type);
    EXPECT_EQ(game.result->point, c.point);
    EXPECT_EQ(game.result->description, c.description);
    EXPECT_EQ(Text(hand.list), Codes(c.leavesListSorted ? "2D 9C KC" : "KC 9C 2D"));
  }
}

TEST(GameRulesTest, AnythingButThreeCardsGivesNoResultUnderEveryCode) {
  // A joker is supplied under every code, so a missing result can come from the number of cards
  // alone.
  Hand joker("7D");
  for (std::int64_t code = -1; code <= 14; ++code) {
    for (const char* cards : {"", "AS", "KD 2S", "AS KD QH JC"}) {
      SCOPED_TRACE(testing::Message() << "code " << code << " cards '" << cards << "'");
      Hand hand(cards);
      const SimpleGame game = GetResult(hand.list, code, joker.list[0]);
      EXPECT_FALSE(game.result);
      EXPECT_TRUE(game.cards.empty());
      EXPECT_TRUE(game.baseCard.empty());
      // The pointers must keep their order, and the text check below adds that the cards behind
      // them were not changed.
      EXPECT_EQ(hand.list, hand.given);
      EXPECT_EQ(Text(hand.list), Codes(cards));
    }
  }
}

// A card view that holds its own copy of the card, so the reference from GetCard stays valid as
// long as the view itself.
class View : public CardView {
 public:
  explicit View(Card card) : card(card) {}
  const Card& GetCard() const override { return card; }
  Card card;
};

struct JokerCase {
  std::int64_t code;
  const char* joker;
  const char* cards;
  const char* marked;  // in the order returned
  const char* after;   // the seat's list afterwards
};

TEST(GameRulesTest, FindAllJokerMarksTheWildCards) {
  // Codes 3 and 8 sort the seat's list even when nothing is marked, as "9C 2D" shows, while codes
  // 1, 2 and 10 leave its order alone. Equal lowest or highest cards are marked together.
  const JokerCase cases[] = {
      {1, nullptr, "AS 9H 4C 7D KS 2C", "AS 4C 7D KS", "AS 9H 4C 7D KS 2C"},
      {1, nullptr, "2S 9H QC", "", "2S 9H QC"},
      {2, "7D", "7S 3C 7C", "7S 7C", "7S 3C 7C"},
      {2, nullptr, "7S 3C 7C", "", "7S 3C 7C"},
      {3, nullptr, "9H 5S 5C", "5S 5C", "5S 5C 9H"},
      {3, nullptr, "5S 5H 5C", "5S 5H 5C", "5S 5H 5C"},
      {3, nullptr, "", "", ""},
      {8, nullptr, "2D 9C KH", "KH", "2D 9C KH"},
      {8, nullptr, "KH 2S KC", "KH KC", "2S KH KC"},
      {8, nullptr, "KH 2S KC 9D", "KH KC", "2S 9D KH KC"},
      {8, nullptr, "9C 2D", "", "2D 9C"},
      {10, "7D", "2D 9D KC", "2D 9D", "2D 9D KC"},
      {10, nullptr, "2D 9D KC", "", "2D 9D KC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.cards);
    Hand hand(c.cards);
    std::vector<View> views;
    // All views are in place before their addresses are taken below; a vector that grows may move
    // its elements and leave earlier pointers dangling.
    for (const Card& card : hand.records) views.emplace_back(card);
    std::vector<CardView*> seat;
    for (View& view : views) seat.push_back(&view);
    std::optional<View> joker;
    // The temporary Hand is gone after this statement, which is fine because View copies the card.
    if (c.joker) joker.emplace(Hand(c.joker).records[0]);
    const std::vector<CardView*> marked = FindAllJoker(seat, c.code, joker ? &*joker : nullptr);
    std::vector<Card*> markedCards;
    // The cast holds because the seat was filled with View objects alone.
    for (CardView* view : marked) markedCards.push_back(&static_cast<View*>(view)->card);
    std::vector<Card*> seatCards;
    for (CardView* view : seat) seatCards.push_back(&static_cast<View*>(view)->card);
    EXPECT_EQ(Text(markedCards), Codes(c.marked));
    EXPECT_EQ(Text(seatCards), Codes(c.after));
  }
}

TEST(GameRulesTest, FindAllJokerMarksNothingWithoutWildCards) {
  for (std::int64_t code : {std::int64_t{0}, std::int64_t{4}, std::int64_t{5}, std::int64_t{6},
                            std::int64_t{7}, std::int64_t{9}, std::int64_t{11}, std::int64_t{12},
                            std::int64_t{13}, std::int64_t{14}, std::int64_t{-1}, kMax}) {
    // The cards are picked so that a wrongly applied rule would show: Ace and King are wild under
    // code 1, and the Seven matches the joker in value and suit.
    View ace(Card(CardType::Spade, CardValue::Ace));
    View king(Card(CardType::Spade, CardValue::King));
    View seven(Card(CardType::Diamond, CardValue::Seven));
    View joker(Card(CardType::Diamond, CardValue::Seven));
    // Not in ascending order, so an unwanted sort would be noticed below.
    std::vector<CardView*> seat = {&seven, &ace, &king};
    EXPECT_TRUE(FindAllJoker(seat, code, &joker).empty()) << code;
    EXPECT_EQ(seat, (std::vector<CardView*>{&seven, &ace, &king})) << code;
  }
}

}  // namespace
}  // namespace kalvora::rules
