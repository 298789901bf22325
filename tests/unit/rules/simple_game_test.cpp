/*
 * Pins down how three cards become a hand type, a point value, a luck value and a description.
 * Constructing a SimpleGame from a list does the whole job: it evaluates the cards in sorted order
 * and puts the list back as given, with baseCard remembering that order. Other tests set cards and
 * baseCard themselves and call the steps one at a time. Cards are told apart by address, not by
 * face, when order is checked, and cards shares the caller's list, so that list must outlive the
 * game. The last tests cover the text type and the luck bands.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hand.h"
#include "rules/HandDetail.h"
#include "rules/SimpleGame.h"

namespace kalvora::rules {
namespace {

using test::Hand;

struct WorkedCase {
  const char* cards;
  HandType type;
  int point;
  double luck;  // rounded to four places
  const char* description;
};

TEST(SimpleGameTest, WorkedValues) {
  // Points are a base for the type plus a total of the sorted cards, lowest + 14 * middle + 210 *
  // highest: 2-3-5 gives 2 + 42 + 1050 = 1094. Luck is the start of the type's band plus its width
  // times (point - base) / 3000, here 0.4 * 1094 / 3000 = 0.1459. It can pass 1, as for three
  // Aces: 0.97 + 0.03 * 3150 / 3000 = 1.0015.
  const WorkedCase cases[] = {
      {"2S 3H 5C", HandType::HighCard, 1094, 0.1459, "High Card"},
      {"JS KH AC", HandType::HighCard, 3133, 0.4177, "High Card"},
      {"2S 2H 3C", HandType::Pair, 3107, 0.4071, "Pair"},
      {"KS AH AC", HandType::Pair, 3741, 0.4494, "Pair"},
      {"JD KD AD", HandType::Color, 9133, 0.7775, "Color"},
      {"2S 3H 4C", HandType::Sequence, 9884, 0.7995, "Sequence"},
      {"AS 2H 3C", HandType::Sequence, 14968, 0.9689, "Sequence"},
      {"QH KH AH", HandType::PureSequence, 15134, 0.9745, "Pure Sequence"},
      {"AS 2S 3S", HandType::PureSequence, 17968, 1.0689, "Pure Sequence"},
      {"2S 2H 2C", HandType::Trail, 15450, 0.9745, "Trail"},
      {"KS KH KC", HandType::Trail, 17925, 0.9992, "Trail"},
      {"AS AH AC", HandType::Trail, 18150, 1.0015, "Trail"},
  };
  for (const auto& c : cases) {
    Hand hand(c.cards);
    SimpleGame game(hand.list);
    ASSERT_TRUE(game.result) << c.cards;
    EXPECT_EQ(game.result->handType, c.type) << c.cards;
    EXPECT_EQ(game.result->point, c.point) << c.cards;
    // Half a unit of the fourth decimal covers the rounding in the table, and the extra 1e-6
    // covers inexact arithmetic.
    EXPECT_NEAR(game.result->luck, c.luck, 0.00005 + 1e-6) << c.cards;
    EXPECT_EQ(game.result->description, c.description) << c.cards;
  }
}

struct OrderCase {
  const char* stronger;
  const char* weaker;
  HandType strongerType;
  HandType weakerType;
};

TEST(SimpleGameTest, PointsOrderTheEdgeCases) {
  // Type bases lie 3000 apart but totals can exceed that, so the ranges of neighbouring types
  // overlap. J-K-A scores 3133 against 3107 for 2-2-3. A-2-3 counts its total of 2984 twice: the
  // plain run gets 9000 + 5968 = 14968, above the 14909 of a pure J-Q-K, and the pure one gets
  // 17968, above the 17925 of three Kings.
  const OrderCase cases[] = {
      // A-2-3 outranks every other run of its type, Q-K-A included.
      {"AS 2H 3C", "QS KH AC", HandType::Sequence, HandType::Sequence},
      {"AD 2D 3D", "QS KS AS", HandType::PureSequence, HandType::PureSequence},
      // A plain A-2-3 run beats the pure J-Q-K; the pure A-2-3 beats K-K-K.
      {"AS 2H 3C", "JS QS KS", HandType::Sequence, HandType::PureSequence},
      {"AS 2S 3S", "KS KH KC", HandType::PureSequence, HandType::Trail},
      {"AS AH AC", "AS 2S 3S", HandType::Trail, HandType::PureSequence},
      // The highest high cards pass the lowest pairs.
      {"JS KH AC", "2S 2H 3C", HandType::HighCard, HandType::Pair},
      // Kickers decide between equal pairs, never between different pairs.
      {"AS AH KC", "AS AH 2C", HandType::Pair, HandType::Pair},
      {"3S 3H 2C", "2S 2H AC", HandType::Pair, HandType::Pair},
  };
  for (const auto& c : cases) {
    Hand strong(c.stronger);
    Hand weak(c.weaker);
    SimpleGame a(strong.list);
    SimpleGame b(weak.list);
    ASSERT_TRUE(a.result && b.result);
    EXPECT_EQ(a.result->handType, c.strongerType) << c.stronger;
    EXPECT_EQ(b.result->handType, c.weakerType) << c.weaker;
    EXPECT_GT(a.result->point, b.result->point) << c.stronger << " vs " << c.weaker;
  }
}

struct TypeCase {
  const char* cards;
  HandType type;
  int point;
};

TEST(SimpleGameTest, HandTypesOfTheEdgeCases) {
  // The sums are spelled out as base plus total. A pair uses 52 * pair value + kicker instead, so
  // the place of the kicker among the sorted cards makes no difference. The same card three times
  // is accepted as a trail, since nothing rejects duplicates.
  const TypeCase cases[] = {
      {"KS AH 2C", HandType::HighCard, 2 + 14 * 13 + 210 * 14},  // K-A-2 is no run
      {"KS AS 2S", HandType::Color, 6000 + 2 + 14 * 13 + 210 * 14},
      {"5H 6H 7H", HandType::PureSequence, 12000 + 5 + 14 * 6 + 210 * 7},  // never a Color
      {"9S 9H 9C", HandType::Trail, 15000 + 225 * 9},                      // suits do not matter
      {"9D 9D 9D", HandType::Trail, 15000 + 225 * 9},
      {"QS KH AC", HandType::Sequence, 9000 + 3134},
      {"AS 2S 3S", HandType::PureSequence, 12000 + 2 * 2984},
      {"4C 2C 9C", HandType::Color, 6000 + 2 + 14 * 4 + 210 * 9},
      {"7S 7H 2C", HandType::Pair, 3000 + 52 * 7 + 2},
      {"7S 2H 7C", HandType::Pair, 3000 + 52 * 7 + 2},
      {"AS 7H 7C", HandType::Pair, 3000 + 52 * 7 + 14},
  };
  for (const auto& c : cases) {
    Hand hand(c.cards);
    SimpleGame game(hand.list);
    ASSERT_TRUE(game.result) << c.cards;
    EXPECT_EQ(game.result->handType, c.type) << c.cards;
    EXPECT_EQ(game.result->point, c.point) << c.cards;
  }
}

// Every three-card hand of one deck, in every order of its cards.
TEST(SimpleGameTest, EveryHandGivesOneResultInEveryOrder) {
  std::vector<Card> deck;
  // Relies on the enum values: suits run from 1 to 4 and card values from 2 to 14, with the Ace at
  // 14.
  for (int type = 1; type <= 4; ++type) {
    for (int value = 2; value <= 14; ++value) {
      deck.emplace_back(static_cast<CardType>(type), static_cast<CardValue>(value));
    }
  }
  constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  std::map<HandType, int> counts;
  std::map<int, std::pair<int, int>> pairPoints;  // pair value -> lowest, highest point
  int hands = 0;
  for (std::size_t a = 0; a < deck.size(); ++a) {
    for (std::size_t b = a + 1; b < deck.size(); ++b) {
      for (std::size_t c = b + 1; c < deck.size(); ++c) {
        std::array<Card, 3> records = {deck[a], deck[b], deck[c]};
        std::optional<HandDetail> first;
        for (const auto& order : kOrders) {
          std::array<Card*, 3> list = {&records[order[0]], &records[order[1]], &records[order[2]]};
          // A separate copy, because the constructor works on list itself and could otherwise not
          // be caught leaving it reordered.
          const std::array<Card*, 3> given = list;
          SimpleGame game(list);
          ASSERT_TRUE(game.result);
          ASSERT_EQ(game.cards.data(), list.data()) << "cards is not the caller's list";
          ASSERT_EQ(game.baseCard.size(), 3u);
          ASSERT_NE(game.baseCard.data(), list.data()) << "baseCard is not a list of its own";
          for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(list[i], given[i]) << "order given not restored";
            ASSERT_EQ(game.baseCard[i], given[i]);
          }
          // The first order sets the reference, and the other five must match it exactly, luck
          // included.
          if (!first) {
            first = *game.result;
            continue;
          }
          ASSERT_EQ(game.result->handType, first->handType);
          ASSERT_EQ(game.result->point, first->point);
          ASSERT_EQ(game.result->luck, first->luck);
          ASSERT_EQ(game.result->description, first->description);
        }
        ++hands;
        ++counts[first->handType];
        if (first->handType == HandType::Pair) {
          // Exactly two of the three values are equal here, so if the first two differ the third
          // card must belong to the pair.
          const int pairValue =
              records[0].Value == records[1].Value ? records[0].Point() : records[2].Point();
          // A new pair value starts with this point as both its lowest and its highest; for a
          // known one try_emplace changes nothing and the next two lines widen the range.
          auto [it, fresh] = pairPoints.try_emplace(pairValue, first->point, first->point);
          it->second.first = std::min(it->second.first, first->point);
          it->second.second = std::max(it->second.second, first->point);
        }
      }
    }
  }
  // 52 * 51 * 50 / 6 ways to choose three cards, which is also the sum of the six counts below.
  EXPECT_EQ(hands, 22100);
  // The well-known counts of a 52-card deck.
  EXPECT_EQ(counts[HandType::Trail], 52);
  // There are 12 runs, from A-2-3 to Q-K-A, in each of 4 suits.
  EXPECT_EQ(counts[HandType::PureSequence], 48);
  // Each of the 12 runs has 4 * 4 * 4 suit choices, less the 4 that are pure.
  EXPECT_EQ(counts[HandType::Sequence], 720);
  // 286 sets of three different values less the 12 runs leave 274, times 4 suits.
  EXPECT_EQ(counts[HandType::Color], 1096);
  // 13 values, 6 suit pairs for each, and 48 cards of another value as kicker.
  EXPECT_EQ(counts[HandType::Pair], 3744);
  // The 274 value sets that are not runs, times the 60 suit choices that are not all alike.
  EXPECT_EQ(counts[HandType::HighCard], 16440);
  // Any higher pair beats any lower pair whatever the kickers.
  ASSERT_EQ(pairPoints.size(), 13u);
  // Stops at 13 because the body reads value + 1. The weight of 52 outruns any kicker: the best
  // pair of Twos has 3000 + 104 + 14 = 3118, the worst pair of Threes 3000 + 156 + 2 = 3158.
  for (int value = 2; value < 14; ++value) {
    EXPECT_LT(pairPoints[value].second, pairPoints[value + 1].first) << "pair of " << value;
  }
}

TEST(SimpleGameTest, EvaluatesTheCallersListItself) {
  Hand hand("KS 2H 7C");
  SimpleGame game(hand.list);
  ASSERT_TRUE(game.result);
  EXPECT_EQ(game.cards.data(), hand.list.data());
  // A later change to the caller's list shows through cards.
  std::swap(hand.list[0], hand.list[2]);
  // The swap moved the Seven to the front of the caller's list, and cards sees it without being
  // told.
  EXPECT_EQ(game.cards[0], &hand.records[2]);
  // baseCard keeps the order given.
  EXPECT_EQ(game.baseCard[0], &hand.records[0]);
  EXPECT_EQ(game.baseCard[2], &hand.records[2]);
}

TEST(SimpleGameTest, CopiesShareTheCallersList) {
  Hand hand("KS 2H 7C");
  SimpleGame copy;
  {
    // The original is destroyed at the end of this block, so the checks after it prove that the
    // copy does not lean on it. The copy still depends on hand.list.
    SimpleGame game(hand.list);
    copy = game;
  }
  ASSERT_TRUE(copy.result);
  EXPECT_EQ(copy.cards.data(), hand.list.data());
  EXPECT_EQ(copy.baseCard[1], &hand.records[1]);
  EXPECT_EQ(copy.result->point, 2 + 14 * 7 + 210 * 13);
}

TEST(SimpleGameTest, AnythingButThreeCardsIsNotEvaluated) {
  for (const char* cards : {"", "AS", "AS KD", "AS KD QH JC"}) {
    Hand hand(cards);
    SimpleGame game(hand.list);
    EXPECT_FALSE(game.result) << cards;
    EXPECT_TRUE(game.cards.empty()) << cards;
    EXPECT_TRUE(game.baseCard.empty()) << cards;
    // The two-card and four-card lists are not in ascending order, so this also shows that the
    // constructor did not sort before giving up.
    EXPECT_EQ(hand.list, hand.given) << cards;
  }
  // A default game starts without cards or a result; the step tests below build on that.
  SimpleGame empty;
  EXPECT_FALSE(empty.result);
  EXPECT_TRUE(empty.cards.empty());
}

struct TestsCase {
  const char* cards;  // taken as they stand, no sorting
  // Counted over neighbours, so 1 means that no two adjacent cards are equal in value.
  int same;
  int total;
  bool color;
  bool sequence;
  bool a23;
};

TEST(SimpleGameTest, HandTestsLookAtCardsAsTheyStand) {
  // These tests trust the positions they are given. "2S 3S AS" is recognised as A-2-3, yet "3S 2S
  // AS" is not even a sequence, so cards must be sorted before they are used. Color and sequence
  // are independent and both hold for 4-5-6 of Diamonds, and A-2-3 counts as a sequence too.
  const TestsCase cases[] = {
      {"2S 3S AS", 1, 2984, true, true, true},
      {"2S 2H 3C", 2, 2 + 28 + 630, false, false, false},
      {"2S 3H 3C", 2, 2 + 42 + 630, false, false, false},
      {"5S 5H 5C", 3, 5 + 70 + 1050, false, false, false},
      {"QS KH AC", 1, 3134, false, true, false},
      {"KS AS 2S", 1, 13 + 196 + 420, true, false, false},
      {"5S 9H 5C", 1, 5 + 126 + 1050, false, false, false},  // c0 and c2 are never compared
      {"3S 2S AS", 1, 3 + 28 + 2940, true, false, false},
      {"4D 5D 6D", 1, 4 + 70 + 1260, true, true, false},
  };
  for (const auto& c : cases) {
    Hand hand(c.cards);
    SimpleGame game;
    // Assigned directly rather than through the constructor, which would evaluate the hand.
    game.cards = hand.list;
    EXPECT_EQ(game.getNumOfSameCard(), c.same) << c.cards;
    EXPECT_EQ(game.getTotalPoint(), c.total) << c.cards;
    EXPECT_EQ(game.isColor(), c.color) << c.cards;
    EXPECT_EQ(game.isSequence(), c.sequence) << c.cards;
    EXPECT_EQ(game.isA23(), c.a23) << c.cards;
  }
}

TEST(SimpleGameTest, StepsCanBeRunByHand) {
  Hand hand("AS 3S 2S");
  SimpleGame game;
  game.cards = hand.list;
  // Has to come before calculateResult, since A-2-3 is recognised only in the order 2, 3, Ace.
  game.sortCard();
  EXPECT_EQ(test::Text(hand.list), test::Codes("2S 3S AS"));
  game.calculateResult();
  ASSERT_TRUE(game.result);
  // 12000 for the pure sequence plus twice the total: 2 + 14 * 3 + 210 * 14 = 2984.
  EXPECT_EQ(game.result->point, 17968);
  // Without a baseCard there is nothing to restore.
  game.ArrageByBaseCard();
  EXPECT_EQ(test::Text(hand.list), test::Codes("2S 3S AS"));
}

TEST(SimpleGameTest, SortKeepsTheOrderOfEqualValues) {
  // Four cards are enough for two ties, and sorting, unlike evaluation, is not limited to three.
  // 5S was given before 5D and 9H before 9C, so they must stay that way round.
  Hand hand("9H 5S 9C 5D");
  SimpleGame game;
  game.cards = hand.list;
  game.sortCard();
  EXPECT_EQ(test::Text(hand.list), test::Codes("5S 5D 9H 9C"));
}

// Records: p0, p1 are cards passed in and sitting in cards; w0..w2 are cards
// passed in that cards no longer holds; s0..s2 are substitutes.
struct ArrangeCase {
  const char* base;
  const char* before;
  const char* after;
};

TEST(SimpleGameTest, ArrangePutsSubstitutesWhereTheirWildCardsWere) {
  // Take base "w0 p0 w1" with cards "p0 s0 s1". At the first place w0 is not in cards, but the p0
  // found there belongs second, so it trades places with s0. That gives "s0 p0 s1", and s1 stays
  // because neither it nor w1 can be matched.
  const ArrangeCase cases[] = {
      {"w0 p0 p1", "p0 p1 s0", "s0 p0 p1"}, {"p0 w0 p1", "s0 p0 p1", "p0 s0 p1"},
      {"p0 p1 w0", "s0 p0 p1", "p0 p1 s0"}, {"w0 p0 w1", "p0 s0 s1", "s0 p0 s1"},
      {"w0 w1 p0", "p0 s0 s1", "s1 s0 p0"}, {"w0 w1 w2", "s0 s1 s2", "s0 s1 s2"},
      {"p0 w0 w1", "s0 s1 p0", "p0 s1 s0"}, {"p1 p0 w0", "p0 p1 s0", "p1 p0 s0"},
  };
  for (const auto& c : cases) {
    // A map keeps its elements in place as it grows, so these addresses stay valid, and the same
    // name gives the same record again. The cards are default ones, because the arranging is
    // checked by address.
    std::map<std::string, Card> records;
    auto list = [&records](const char* names) {
      std::vector<Card*> out;
      std::istringstream in(names);
      std::string name;
      while (in >> name) out.push_back(&records[name]);
      return out;
    };
    std::vector<Card*> base = list(c.base);
    std::vector<Card*> cards = list(c.before);
    std::vector<Card*> expected = list(c.after);
    SimpleGame game;
    game.baseCard = base;
    game.cards = cards;
    game.ArrageByBaseCard();
    // The rearranging happens inside the local vector, because game.cards refers to it.
    EXPECT_EQ(cards, expected) << c.base << " / " << c.before;
  }
}

// The rule as written, step by step, to hold the evaluator's version to.
std::vector<Card*> ArrangeByTheRule(const std::vector<Card*>& base, std::vector<Card*> cards) {
  // Places are settled from left to right with at most one swap each; a card swapped in is not
  // looked at again for the same place. The parameter cards is a copy, so the caller's list stays
  // untouched.
  for (std::size_t i = 0; i < cards.size() && i < base.size(); ++i) {
    if (cards[i] == base[i]) continue;
    // First choice: the card that belongs at this place is still in the list, so it is fetched
    // from wherever it sits.
    auto j = std::find(cards.begin(), cards.end(), base[i]);
    if (j != cards.end()) {
      std::swap(cards[i], *j);
      continue;
    }
    // Otherwise the card belonging here was replaced. If the present occupant belongs elsewhere it
    // is sent there, and whatever stood there comes back. The index comes from base, so base must
    // not be longer than cards.
    auto k = std::find(base.begin(), base.end(), cards[i]);
    if (k != base.end()) std::swap(cards[static_cast<std::size_t>(k - base.begin())], cards[i]);
  }
  return cards;
}

TEST(SimpleGameTest, ArrangeFollowsTheRuleForEveryMixOfCardsAndSubstitutes) {
  // Three cards passed in (0 to 2) and three substitutes (3 to 5); every way
  // of filling cards with three of them, the same record twice included.
  std::array<Card, 6> records;
  // Repeated entries make the search ambiguous, which pins down that the first match is taken.
  const std::vector<std::vector<int>> bases = {{0, 1, 2}, {0, 0, 2}, {1, 0, 1}, {2, 2, 2}};
  int checked = 0;
  for (const auto& baseIds : bases) {
    for (int code = 0; code < 216; ++code) {
      // Reads code as three base-6 digits, lowest first: 47 gives 5, 1 and 1. Together the 216
      // codes reach every filling once.
      const int ids[3] = {code % 6, code / 6 % 6, code / 36};
      std::vector<Card*> base;
      for (int id : baseIds) base.push_back(&records[static_cast<std::size_t>(id)]);
      std::vector<Card*> cards;
      for (int id : ids) cards.push_back(&records[static_cast<std::size_t>(id)]);
      // Worked out before the game runs, because ArrageByBaseCard reorders cards in place.
      const std::vector<Card*> expected = ArrangeByTheRule(base, cards);
      SimpleGame game;
      game.baseCard = base;
      game.cards = cards;
      game.ArrageByBaseCard();
      ASSERT_EQ(cards, expected) << "base " << baseIds[0] << baseIds[1] << baseIds[2] << " cards "
                                 << ids[0] << ids[1] << ids[2];
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4 * 216);
}

TEST(HandTextTest, HoldsShortTextInPlace) {
  HandText text;
  EXPECT_TRUE(text.empty());
  EXPECT_STREQ(text.c_str(), "");
  text = "Trio of ";
  // Appending continues after the text already held; the plain assignment before it replaced the
  // content.
  text += "10";
  EXPECT_EQ(text, "Trio of 10");
  EXPECT_EQ(text.size(), 10u);
  EXPECT_STREQ(text.c_str(), "Trio of 10");
  EXPECT_EQ(text.str(), std::string("Trio of 10"));
  EXPECT_EQ(text, std::string_view("Trio of 10"));
  EXPECT_EQ(text, HandText("Trio of 10"));
  EXPECT_NE(text, "Trio of 1");
  std::ostringstream out;
  out << text;
  EXPECT_EQ(out.str(), "Trio of 10");
  // Longer text is cut at the capacity, still terminated.
  text = std::string(40, 'x');
  EXPECT_EQ(text.size(), HandText::kCapacity);
  EXPECT_EQ(std::string(text.c_str()), std::string(HandText::kCapacity, 'x'));
}

struct BandCase {
  // A plain int, so that rows can hold -1 and 6, which are no hand types.
  int type;
  float start;
  float width;
};

TEST(HandDetailTest, LuckBands) {
  // The bands join without gaps, each start being the sum of the widths before it: 0.4 + 0.2 =
  // 0.6, then 0.77, 0.87 and 0.97, and the last ends at 1. A value outside the types gets an empty
  // band at 0.
  const BandCase cases[] = {
      {0, 0.0f, 0.4f},  {1, 0.4f, 0.2f},   {2, 0.6f, 0.17f}, {3, 0.77f, 0.1f},
      {4, 0.87f, 0.1f}, {5, 0.97f, 0.03f}, {-1, 0.0f, 0.0f}, {6, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const auto type = static_cast<HandType>(c.type);
    EXPECT_FLOAT_EQ(HandDetail::getLuckStartOnHandType(type), c.start) << c.type;
    EXPECT_NEAR(HandDetail::getLuckRangeOnHandType(type), c.width, 1e-6) << c.type;
  }
}

TEST(HandDetailTest, LuckOutsideTheTypesIsZero) {
  HandDetail detail;
  // A large point value, so that a luck of 0 must come from the unknown type and not from a low
  // score.
  detail.point = 20000;
  detail.handType = static_cast<HandType>(7);
  detail.calculateLuckOnHandType();
  EXPECT_EQ(detail.luck, 0.0f);
  EXPECT_EQ(HandTypeName(detail.handType), "");
  EXPECT_EQ(HandTypeDescription(detail.handType), "");
}

TEST(HandDetailTest, NamesAreTheMemberNames) {
  // Names are written without spaces, unlike the descriptions: "PureSequence" here, "Pure
  // Sequence" as the description of an evaluated hand.
  EXPECT_EQ(HandTypeName(HandType::HighCard), "HighCard");
  EXPECT_EQ(HandTypeName(HandType::Pair), "Pair");
  EXPECT_EQ(HandTypeName(HandType::Color), "Color");
  EXPECT_EQ(HandTypeName(HandType::Sequence), "Sequence");
  EXPECT_EQ(HandTypeName(HandType::PureSequence), "PureSequence");
  EXPECT_EQ(HandTypeName(HandType::Trail), "Trail");
  EXPECT_TRUE(HandDetail().description.empty());
}

}  // namespace
}  // namespace kalvora::rules
