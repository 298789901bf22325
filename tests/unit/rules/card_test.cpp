/*
 * Checks a card as symbols, as typed text and as JSON, and the JSON written for an evaluated hand.
 * Most tests walk a table of rows and print the failing input. The two readers, ParseCard and
 * CardFromJson, report success as a bool and fill a card passed in; the tests give that card a
 * known value first, to show that refused input leaves it alone. Writer and reader are then joined
 * in a round trip through JSON text. The last test sends three cards through GetResult and checks
 * both the cards as played and the cards as dealt.
 */
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/Card.h"
#include "rules/CardJson.h"
#include "rules/GameRules.h"

namespace kalvora::rules {
namespace {

using Json = nlohmann::ordered_json;

struct TextCase {
  CardType type;
  CardValue value;
  const char* text;
};

// A card of type Other, or of a type outside the enum, has no symbol and shows its rank alone. The
// values without a rank letter show as numbers: None as 0 and Joker as 1.
TEST(CardTest, TextFormIsSuitSymbolThenRank) {
  const TextCase cases[] = {
      {CardType::Spade, CardValue::Ten, "\u266010"},
      {CardType::Heart, CardValue::Ten, "\u266510"},
      {CardType::Club, CardValue::Two, "\u26632"},
      {CardType::Diamond, CardValue::Nine, "\u26669"},
      {CardType::Club, CardValue::Jack, "\u2663J"},
      {CardType::Diamond, CardValue::Queen, "\u2666Q"},
      {CardType::Heart, CardValue::King, "\u2665K"},
      {CardType::Spade, CardValue::Ace, "\u2660A"},
      {CardType::Other, CardValue::Five, "5"},
      {CardType::Other, CardValue::Ace, "A"},
      {CardType::Other, CardValue::None, "0"},
      {CardType::Heart, CardValue::Joker, "\u26651"},
      {static_cast<CardType>(9), CardValue::Six, "6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Card(c.type, c.value).ToString(), c.text);
  }
}

TEST(CardTest, PointIsTheValue) {
  EXPECT_EQ(Card(CardType::Spade, CardValue::Ace).Point(), 14);
  EXPECT_EQ(Card(CardType::Club, CardValue::Two).Point(), 2);
  // A default card is the blank one, of type Other and value 0; the readers below yield it for
  // empty input such as {}.
  EXPECT_EQ(Card().Point(), 0);
  EXPECT_EQ(Card().Type, CardType::Other);
}

TEST(CardTest, NamesOfSuitsAndRanks) {
  EXPECT_EQ(CardTypeName(CardType::Club), "Club");
  EXPECT_EQ(CardTypeName(CardType::Spade), "Spade");
  // A number outside the enum gives an empty name, so callers can pass a cast value without
  // checking it first.
  EXPECT_EQ(CardTypeName(static_cast<CardType>(5)), "");
  EXPECT_EQ(CardValueName(CardValue::Two), "Two");
  EXPECT_EQ(CardValueName(CardValue::Ace), "Ace");
  EXPECT_EQ(CardValueName(static_cast<CardValue>(15)), "");
}

// Refused rows leave type and value empty, since the loop reads them only when ok is true.
struct ParseCase {
  const char* text;
  bool ok;
  CardType type;
  CardValue value;
};

TEST(CardTest, ParsesTypedCards) {
  // Two forms are accepted: rank then suit letter in either case, or suit symbol then rank. Ten
  // may be typed as 10 or T. A 1 is no rank here, although ToString shows the Joker that way. The
  // signed and spaced rows matter because a lenient number parser would let them through.
  const ParseCase cases[] = {
      {"10S", true, CardType::Spade, CardValue::Ten},
      {"TD", true, CardType::Diamond, CardValue::Ten},
      {"qh", true, CardType::Heart, CardValue::Queen},
      {"AC", true, CardType::Club, CardValue::Ace},
      {"2c", true, CardType::Club, CardValue::Two},
      {"KS", true, CardType::Spade, CardValue::King},
      {"\u266010", true, CardType::Spade, CardValue::Ten},
      {"\u2665A", true, CardType::Heart, CardValue::Ace},
      {"1S", false, {}, {}},
      {"11S", false, {}, {}},
      {"10X", false, {}, {}},
      {"", false, {}, {}},
      {"S", false, {}, {}},
      {"10", false, {}, {}},
      {"\u2660", false, {}, {}},
      {"+2S", false, {}, {}},
      {"2 S", false, {}, {}},
  };
  for (const auto& c : cases) {
    Card card(CardType::Other, CardValue::None);
    EXPECT_EQ(ParseCard(c.text, card), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(card, Card(c.type, c.value)) << c.text;
    } else {
      EXPECT_EQ(card, Card()) << c.text << " changed the card";
    }
  }
}

TEST(CardJsonTest, WireFormHasTypeAndValue) {
  EXPECT_EQ(CardToJson(Card(CardType::Spade, CardValue::Ace)).dump(), R"({"Type":4,"Value":14})");
  // nlohmann::json sorts its keys while the default type keeps the order of insertion. Type sorts
  // before Value, so both give the same text.
  EXPECT_EQ(CardToJson<nlohmann::json>(Card(CardType::Club, CardValue::Two)).dump(),
            R"({"Type":1,"Value":2})");
}

struct ReadCase {
  const char* json;
  bool ok;
  Card card;
};

TEST(CardJsonTest, ReadsTheWireFormAndRefusesWhatIsNotACard) {
  // Missing and null fields read as 0. The two huge values guard the order of range check and
  // narrowing: the low 32 bits of -9223372036854775808 are all zero, so narrowing first would turn
  // it into a valid 0.
  const ReadCase cases[] = {
      {R"({"Type":4,"Value":14})", true, Card(CardType::Spade, CardValue::Ace)},
      {R"({"Value":14,"Type":4,"Extra":"x"})", true, Card(CardType::Spade, CardValue::Ace)},
      {R"({"Value":9})", true, Card(CardType::Other, CardValue::Nine)},
      {R"({})", true, Card()},
      {R"({"Type":null,"Value":3})", true, Card(CardType::Other, CardValue::Three)},
      {R"({"Type":0,"Value":0})", true, Card()},
      {R"({"Type":"4","Value":14})", false, {}},
      {R"({"Type":4,"Value":14.5})", false, {}},
      {R"({"Type":4,"Value":true})", false, {}},
      {R"({"Type":5,"Value":14})", false, {}},
      {R"({"Type":-1,"Value":14})", false, {}},
      {R"({"Type":4,"Value":15})", false, {}},
      {R"({"Type":4,"Value":18446744073709551615})", false, {}},
      {R"({"Type":4,"Value":-9223372036854775808})", false, {}},
      {R"([4,14])", false, {}},
      {R"(14)", false, {}},
  };
  for (const auto& c : cases) {
    // No row expects the Seven of Hearts, so finding it afterwards proves that a refused read
    // wrote nothing.
    Card card(CardType::Heart, CardValue::Seven);
    std::string error;
    EXPECT_EQ(CardFromJson(Json::parse(c.json), card, error), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ(card, c.card) << c.json;
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(card, Card(CardType::Heart, CardValue::Seven)) << c.json;
      EXPECT_NE(error, "") << c.json;
    }
  }
}

TEST(CardJsonTest, RoundTripsEveryCard) {
  // Covers all 75 pairs of 5 types and 15 values, including the blank card and the value 1, which
  // ordinary hands do not contain.
  for (int type = 0; type <= 4; ++type) {
    for (int value = 0; value <= 14; ++value) {
      const Card card(static_cast<CardType>(type), static_cast<CardValue>(value));
      Card back;
      std::string error;
      ASSERT_TRUE(CardFromJson(Json::parse(CardToJson(card).dump()), back, error)) << error;
      EXPECT_EQ(back, card);
    }
  }
}

TEST(CardJsonTest, EvaluatorAsJson) {
  Card a(CardType::Spade, CardValue::Ten);
  Card b(CardType::Heart, CardValue::Queen);
  Card c(CardType::Club, CardValue::Seven);
  // The list holds pointers, so the three cards must stay alive while the evaluation and its
  // result use them.
  std::array<Card*, 3> list = {&a, &b, &c};
  const SimpleGame game = GetResult(list, Variation::AK47, nullptr);
  const Json json = EvaluatorToJson(game);
  // The Seven is wild and plays as the Jack of Hearts, giving 10, J, Q. The luck is 0.77 + 0.1 *
  // 2684 / 3000, about 0.859467. "cards" shows the Jack, while "baseCard" still shows the Seven.
  EXPECT_EQ(json["result"]["point"], 11684);
  EXPECT_EQ(json["result"]["handType"], 3);
  EXPECT_EQ(json["result"]["description"], "Sequence");
  EXPECT_NEAR(json["result"]["luck"].get<double>(), 0.859467, 1e-5);
  EXPECT_EQ(json["cards"].dump(),
            R"([{"Type":4,"Value":10},{"Type":3,"Value":12},{"Type":3,"Value":11}])");
  EXPECT_EQ(json["baseCard"].dump(),
            R"([{"Type":4,"Value":10},{"Type":3,"Value":12},{"Type":1,"Value":7}])");

  // Two cards make no hand. The three keys are still written, with a null result and empty lists,
  // so a reader need not test for them.
  std::array<Card*, 2> two = {&a, &b};
  const Json none = EvaluatorToJson(SimpleGame(two));
  EXPECT_EQ(none.dump(), R"({"result":null,"cards":[],"baseCard":[]})");
}

}  // namespace
}  // namespace kalvora::rules
