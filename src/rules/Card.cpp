/*
 * Converts cards to and from short text. Suits and names come from tables indexed by the enum's
 * number, so the order of each table must follow the enum. Formatting puts the suit symbol first;
 * parsing accepts that form as well as a rank followed by a suit letter, and both forms share one
 * rank parser.
 */
#include "rules/Card.h"

#include <array>
#include <cctype>
#include <charconv>

namespace kalvora::rules {

namespace {

constexpr std::array<std::string_view, 5> kSuitSymbols = {"", "\u2663", "\u2666", "\u2665",
                                                          "\u2660"};

// Letters are tried first, in either case; a single digit falls through to the number parser. Only
// 2 to 10 pass there, so "11" or "14" is refused although the enum has those values, and so is
// empty text.
bool ParseRank(std::string_view text, CardValue& out) {
  if (text.size() == 1) {
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
      case 'T':
        out = CardValue::Ten;
        return true;
      case 'J':
        out = CardValue::Jack;
        return true;
      case 'Q':
        out = CardValue::Queen;
        return true;
      case 'K':
        out = CardValue::King;
        return true;
      case 'A':
        out = CardValue::Ace;
        return true;
      default:
        break;
    }
  }
  int number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (ec != std::errc() || ptr != end || number < 2 || number > 10) return false;
  // The cast works because the enumerators Two to Ten equal their face numbers.
  out = static_cast<CardValue>(number);
  return true;
}

bool ParseSuitLetter(char c, CardType& out) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'C':
      out = CardType::Club;
      return true;
    case 'D':
      out = CardType::Diamond;
      return true;
    case 'H':
      out = CardType::Heart;
      return true;
    case 'S':
      out = CardType::Spade;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string_view SuitSymbol(CardType type) {
  const auto i = static_cast<std::int32_t>(type);
  // An enum with a fixed underlying type can hold any 32-bit number, so the range is checked
  // before indexing.
  if (i < kLowestCardType || i > kHighestCardType) return {};
  return kSuitSymbols[static_cast<std::size_t>(i)];
}

std::string RankText(CardValue value) {
  switch (value) {
    case CardValue::Jack:
      return "J";
    case CardValue::Queen:
      return "Q";
    case CardValue::King:
      return "K";
    case CardValue::Ace:
      return "A";
    default:
      return std::to_string(static_cast<std::int32_t>(value));
  }
}

std::string Card::ToString() const {
  std::string text(SuitSymbol(Type));
  text += RankText(Value);
  return text;
}

std::string_view CardTypeName(CardType type) {
  static constexpr std::array<std::string_view, 5> kNames = {"Other", "Club", "Diamond", "Heart",
                                                             "Spade"};
  const auto i = static_cast<std::int32_t>(type);
  if (i < kLowestCardType || i > kHighestCardType) return {};
  return kNames[static_cast<std::size_t>(i)];
}

std::string_view CardValueName(CardValue value) {
  static constexpr std::array<std::string_view, 15> kNames = {
      "None",  "Joker", "Two", "Three", "Four",  "Five", "Six", "Seven",
      "Eight", "Nine",  "Ten", "Jack",  "Queen", "King", "Ace"};
  const auto i = static_cast<std::int32_t>(value);
  if (i < kLowestCardValue || i > kHighestCardValue) return {};
  return kNames[static_cast<std::size_t>(i)];
}

bool ParseCard(std::string_view text, Card& out) {
  // Starts at 1 because Other has no symbol to match.
  for (std::int32_t suit = 1; suit <= kHighestCardType; ++suit) {
    const auto symbol = kSuitSymbols[static_cast<std::size_t>(suit)];
    if (text.starts_with(symbol)) {
      CardValue value;
      // A matched symbol settles the form: a bad rank after it fails at once, without trying the
      // letter form.
      if (!ParseRank(text.substr(symbol.size()), value)) return false;
      out = Card(static_cast<CardType>(suit), value);
      return true;
    }
  }
  // Calling back() on empty text is undefined, and one character cannot hold both rank and suit.
  if (text.size() < 2) return false;
  CardType type;
  CardValue value;
  // The last character is the suit and the rest the rank: "10S" splits into 'S' and "10". Locals
  // take the results, so `out` is untouched when only one half parses.
  if (!ParseSuitLetter(text.back(), type) || !ParseRank(text.substr(0, text.size() - 1), value)) {
    return false;
  }
  out = Card(type, value);
  return true;
}

}  // namespace kalvora::rules
