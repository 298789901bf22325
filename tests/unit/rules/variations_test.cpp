#include <array>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hand.h"
#include "rules/GameRules.h"
#include "rules/Variations.h"
#include "rules/WildCardGame.h"

namespace kalvora::rules {
namespace {

using test::Codes;
using test::Hand;
using test::IsRecordOf;
using test::Text;

struct WildCase {
  std::int64_t code;
  const char* joker;  // nullptr: none
  const char* cards;
  const char* plays;  // the evaluator's cards, in their final order
  HandType type;
  int point;
};

TEST(WildCardGameTest, WildCardsBecomeTheBestCard) {
  const WildCase cases[] = {
      // AK47: Aces, Kings, Fours and Sevens are wild.
      {1, nullptr, "10S QH 7C", "10S QH JH", HandType::Sequence, 11684},
      {1, nullptr, "5S 6S 7H", "5S 6S 7S", HandType::PureSequence, 13559},
      {1, nullptr, "2D 9D KC", "2D 9D AD", HandType::Color, 9068},
      {1, nullptr, "2D 9C KC", "2D 9C 9H", HandType::Pair, 3470},
      {1, nullptr, "4S 7H KD", "AC AD AH", HandType::Trail, 18150},
      {1, nullptr, "KH AS 4D", "AC AS AD", HandType::Trail, 18150},  // the wild Ace stays
      {1, nullptr, "2S 5H 9D", "2S 5H 9D", HandType::HighCard, 1962},
      {1, nullptr, "2S 3H KC", "2S 3H AH", HandType::Sequence, 14968},  // A-2-3, not 2-3-4
      {1, nullptr, "QS 9S 4H", "QS 9S AS", HandType::Color, 9117},
      {1, nullptr, "9S 9H 7C", "9S 9H 9C", HandType::Trail, 17025},
      {1, nullptr, "KS 7H 5C", "5H 5D 5C", HandType::Trail, 16125},
      // Joker: every card of the joker's value, whatever its suit.
      {2, "7D", "7S 3C 7C", "3D 3C 3H", HandType::Trail, 15675},
      {2, "7D", "KS AH 7D", "KS AH QH", HandType::Sequence, 12134},  // Q-K-A
      {2, "7D", "2S AH 7C", "2S AH 3H", HandType::Sequence, 14968},
      {2, "7D", "3S AS 7C", "3S AS 2S", HandType::PureSequence, 17968},
      {2, "7D", "QS KH 7C", "QS KH AH", HandType::Sequence, 12134},
      {2, "7D", "JS KS 7C", "JS KS QS", HandType::PureSequence, 14909},
      {2, "9H", "5S AS 9C", "5S AS AS", HandType::Color, 9141},  // that Ace twice
      // Lowest Joker: every card of the hand's lowest value.
      {3, nullptr, "5S 9H 5C", "9C 9H 9D", HandType::Trail, 17025},
      {3, nullptr, "5S 5H 5C", "AC AD AH", HandType::Trail, 18150},
      {3, nullptr, "2S 9H KC", "KD 9H KC", HandType::Pair, 3685},
      // Highest Joker: every card of the hand's highest value.
      {8, nullptr, "2D 9C KH", "2D 9C 9H", HandType::Pair, 3470},
      {8, nullptr, "2S 9S KH", "2S 9S AS", HandType::Color, 9068},
      {8, nullptr, "KS 5H KC", "5C 5H 5D", HandType::Trail, 16125},
      {8, nullptr, "AS AH AC", "AS AH AC", HandType::Trail, 18150},
      // Color Joker: every card of the joker's suit, whatever its value.
      {10, "7D", "2D 9D KC", "KH KD KC", HandType::Trail, 17925},
      {10, "7D", "7S 3C 7C", "7S 3C 7C", HandType::Pair, 3367},
      {10, "7D", "AD 5S 6S", "7S 5S 6S", HandType::PureSequence, 13559},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.cards);
    Hand hand(c.cards);
    std::optional<Hand> joker;
    if (c.joker) joker.emplace(c.joker);
    const SimpleGame game = GetResult(hand.list, c.code, joker ? joker->list[0] : nullptr);
    ASSERT_TRUE(game.result);
    EXPECT_EQ(Text(game.cards), Codes(c.plays));
    EXPECT_EQ(game.result->handType, c.type);
    EXPECT_EQ(game.result->point, c.point);
    EXPECT_EQ(game.result->description, HandTypeDescription(c.type));

    // The caller's list is left sorted; baseCard keeps the order given.
    for (std::size_t i = 1; i < hand.list.size(); ++i) {
      EXPECT_LE(hand.list[i - 1]->Value, hand.list[i]->Value);
    }
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(game.baseCard[i], hand.given[i]);
    EXPECT_NE(game.cards.data(), hand.list.data());
    // Plain cards come back where they were given; substitutes are new
    // records in the positions of the wild cards.
    for (std::size_t i = 0; i < 3; ++i) {
      if (IsRecordOf(hand, game.cards[i])) {
        EXPECT_EQ(game.cards[i], hand.given[i]);
      }
    }
    // The records passed in are never changed.
    EXPECT_EQ(Text(hand.given), Codes(c.cards));
  }
}

TEST(WildCardGameTest, KeepsItsListsAndFields) {
  Hand hand("10S QH 7C");
  const std::array<CardValue, 4> ak47 = {CardValue::Ace, CardValue::King, CardValue::Four,
                                         CardValue::Seven};
  WildCardGame game(hand.list, ak47);
  ASSERT_TRUE(game.result);
  ASSERT_EQ(game.wildValues.size(), 4u);
  EXPECT_EQ(game.wildValues[0], CardValue::Ace);
  EXPECT_EQ(game.wildValues[3], CardValue::Seven);
  EXPECT_TRUE(game.wildTypes.empty());
  ASSERT_EQ(game.otherCards.size(), 2u);
  EXPECT_EQ(game.otherCards[0], &hand.records[0]);  // 10S, then QH: ascending
  EXPECT_EQ(game.otherCards[1], &hand.records[1]);
  ASSERT_EQ(game.wildCards.size(), 1u);
  EXPECT_EQ(game.wildCards[0], &hand.records[2]);
  EXPECT_FALSE(IsRecordOf(hand, game.cards[2]));

  Hand suited("AD 5S 6D");
  const std::array<CardType, 1> diamonds = {CardType::Diamond};
  ColorWildCardGame color(suited.list, diamonds);
  ASSERT_EQ(color.wildTypes.size(), 1u);
  EXPECT_EQ(color.wildTypes[0], CardType::Diamond);
  ASSERT_EQ(color.wildCards.size(), 2u);
  EXPECT_EQ(color.wildCards[0], &suited.records[2]);  // 6D before AD: ascending
  EXPECT_EQ(color.wildCards[1], &suited.records[0]);

  Hand low("9C 4H 4S");
  LowestWildCardGame lowest(low.list);
  ASSERT_EQ(lowest.wildValues.size(), 1u);
  EXPECT_EQ(lowest.wildValues[0], CardValue::Four);
  HighestWildCardGame highest(low.list);
  ASSERT_EQ(highest.wildValues.size(), 1u);
  EXPECT_EQ(highest.wildValues[0], CardValue::Nine);
}

TEST(WildCardGameTest, EvaluatorsOwnTheirSubstitutes) {
  Hand hand("4S 7H KD");
  Hand joker("7D");
  SimpleGame kept;
  {
    SimpleGame game = GetResult(hand.list, Variation::AK47, nullptr);
    SimpleGame twin = game;
    ASSERT_TRUE(twin.result);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FALSE(IsRecordOf(hand, twin.cards[i]));
      EXPECT_NE(twin.cards[i], game.cards[i]) << "a copy shares the original's substitutes";
    }
    // A substitute changed in one evaluator is not changed in the other.
    twin.cards[0]->Type = CardType::Spade;
    EXPECT_EQ(game.cards[0]->Type, CardType::Club);
    kept = std::move(game);
  }
  // The originals are gone; the moved-to evaluator still reads its own.
  ASSERT_TRUE(kept.result);
  EXPECT_EQ(Text(kept.cards), Codes("AC AD AH"));
  EXPECT_EQ(kept.baseCard[0], hand.given[0]);
  EXPECT_EQ(kept.result->point, 18150);
}

struct ScoreCase {
  std::int64_t code;
  const char* cards;
  HandType type;
  int point;
  double luck;
  const char* description;
};

TEST(VariationTest, ScoringVariations) {
  const ScoreCase cases[] = {
      // Muflis: lowest wins.
      {6, "2S 3H 5C", HandType::HighCard, 16906, 1.0 - 0.145867, "High Card"},
      {6, "AS AH AC", HandType::Trail, -150, 1.0 - 1.0015, "Trail"},
      {6, "AS 2S 3S", HandType::PureSequence, 32, 1.0 - 1.068933, "Pure Sequence"},
      // Teen pe Teen: luck and description from the first card given.
      {9, "AS 2H 3C", HandType::Sequence, 14968, 14.0 / 13, "Trio of A"},
      {9, "2S KH 7C", HandType::HighCard, 2830, 2.0 / 13, "Trio of 2"},
      {9, "10S 10H 10C", HandType::Trail, 17250, 10.0 / 13, "Trio of 10"},
      {9, "KS AS QS", HandType::PureSequence, 15134, 1.0, "Trio of K"},
      {9, "3C 2H AS", HandType::Sequence, 14968, 3.0 / 13, "Trio of 3"},
      // 999: the largest number the digits make.
      {5, "10S JH QC", HandType::HighCard, 0, 0.0, "0"},
      {5, "9S 9H 9C", HandType::HighCard, 999, 1.0, "999"},
      {5, "2S 9H 8C", HandType::HighCard, 982, 982.0 / 999, "982"},
      {5, "KS 5H AC", HandType::HighCard, 500, 500.0 / 999, "500"},
      {5, "AS 2H 3C", HandType::HighCard, 320, 320.0 / 999, "320"},
      // Lucky 13: the sum of the digits, nothing above 13.
      {12, "4S 4H 5C", HandType::HighCard, 13, 1.0, "13"},
      {12, "5S 5H 5C", HandType::HighCard, 0, 0.0, "0"},
      {12, "KS QH 2C", HandType::HighCard, 2, 2.0 / 13, "2"},
      {12, "9S 4H KC", HandType::HighCard, 13, 1.0, "13"},
      {12, "9S 5H KC", HandType::HighCard, 0, 0.0, "0"},
      {12, "AS KH QC", HandType::HighCard, 0, 0.0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.cards);
    Hand hand(c.cards);
    const SimpleGame game = GetResult(hand.list, c.code, nullptr);
    ASSERT_TRUE(game.result);
    EXPECT_EQ(game.result->handType, c.type);
    EXPECT_EQ(game.result->point, c.point);
    EXPECT_NEAR(game.result->luck, c.luck, 1e-5);
    EXPECT_EQ(game.result->description, c.description);
    // The evaluator's cards are the records, in the order given.
    EXPECT_EQ(std::vector<Card*>(game.cards.begin(), game.cards.end()), hand.given);
    if (c.code == Variation::NineNineNine || c.code == Variation::Lucky13) {
      // The caller's list stays sorted; cards is baseCard itself.
      for (std::size_t i = 1; i < 3; ++i) EXPECT_LE(hand.list[i - 1]->Value, hand.list[i]->Value);
      EXPECT_EQ(game.cards.data(), game.baseCard.data());
    } else {
      EXPECT_EQ(hand.list, hand.given);
      EXPECT_EQ(game.cards.data(), hand.list.data());
    }
  }
}

TEST(VariationTest, DigitsOfTheCards) {
  const std::pair<CardValue, int> cases[] = {
      {CardValue::Two, 2},  {CardValue::Nine, 9},  {CardValue::Ten, 0},
      {CardValue::Jack, 0}, {CardValue::Queen, 0}, {CardValue::King, 0},
      {CardValue::Ace, 0},  {CardValue::None, 0},  {CardValue::Joker, 0},
  };
  for (const auto& [value, digit] : cases) EXPECT_EQ(CardDigit(value), digit);
}

struct RedBlackCase {
  const char* cards;
  const char* after;  // the records passed in, afterwards, in the order given
  HandType type;
  int point;
};

TEST(VariationTest, RedVsBlackRecoloursTheRecordsPassedIn) {
  const RedBlackCase cases[] = {
      {"AS 2C 3S", "AS 2S 3S", HandType::PureSequence, 17968},
      {"2H 3S 9D", "2H 3S 9D", HandType::HighCard, 1934},
      {"2H 9D KD", "2D 9D KD", HandType::Color, 8858},
      {"KH 9D 2H", "KD 9D 2D", HandType::Color, 8858},
      {"5C 5S 9C", "5S 5S 9S", HandType::Color, 7965},  // equal values keep their order
      {"5S 5C 9C", "5C 5C 9C", HandType::Color, 7965},
      {"7S 8C 9C", "7C 8C 9C", HandType::PureSequence, 12000 + 7 + 112 + 1890},
      {"7S 8C 9H", "7S 8C 9H", HandType::Sequence, 9000 + 7 + 112 + 1890},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    Hand hand(c.cards);
    const SimpleGame game = GetResult(hand.list, Variation::RedVsBlack, nullptr);
    ASSERT_TRUE(game.result);
    EXPECT_EQ(game.result->handType, c.type);
    EXPECT_EQ(game.result->point, c.point);
    EXPECT_EQ(hand.list, hand.given);
    EXPECT_EQ(Text(hand.given), Codes(c.after));
    EXPECT_EQ(Text(game.cards), Codes(c.after));
  }
}

}  // namespace
}  // namespace kalvora::rules
