// The card record that travels between the server and the client, with its
// text form. Cards are shared by reference: a seat's displayed card and the
// evaluators look at the same record, so lists of cards are lists of pointers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora::rules {

// Suit, as sent on the wire.
enum class CardType : std::int32_t {
  Other = 0,
  Club = 1,
  Diamond = 2,
  Heart = 3,
  Spade = 4,
};

// Rank, as sent on the wire. The Ace is always 14; only the A-2-3 run treats
// it as low. None and Joker never occur in a dealt hand.
enum class CardValue : std::int32_t {
  None = 0,
  Joker = 1,
  Two = 2,
  Three = 3,
  Four = 4,
  Five = 5,
  Six = 6,
  Seven = 7,
  Eight = 8,
  Nine = 9,
  Ten = 10,
  Jack = 11,
  Queen = 12,
  King = 13,
  Ace = 14,
};

inline constexpr std::int32_t kLowestCardType = 0;
inline constexpr std::int32_t kHighestCardType = 4;
inline constexpr std::int32_t kLowestCardValue = 0;
inline constexpr std::int32_t kHighestCardValue = 14;

class Card {
 public:
  CardType Type = CardType::Other;
  CardValue Value = CardValue::None;

  Card() = default;
  Card(CardType type, CardValue value) : Type(type), Value(value) {}

  int Point() const { return static_cast<int>(Value); }

  // The suit symbol followed by the rank: "♠10", "♥Q"; suit Other shows none.
  std::string ToString() const;

  friend bool operator==(const Card&, const Card&) = default;
};

// "♣", "♦", "♥", "♠"; empty for Other and for anything outside the enum.
std::string_view SuitSymbol(CardType type);

// "J", "Q", "K", "A" for 11 to 14, the decimal number for any other value.
std::string RankText(CardValue value);

// English names as the practice bench writes them ("Club", "Ace").
std::string_view CardTypeName(CardType type);
std::string_view CardValueName(CardValue value);

// Reads a card typed by a person: rank then suit letter ("10S", "QH", "ac",
// "TD"), or the text form itself ("♠10"). Ranks 2 to 10, T, J, Q, K, A.
// Returns false, leaving `out` alone, for anything else.
bool ParseCard(std::string_view text, Card& out);

}  // namespace kalvora::rules
