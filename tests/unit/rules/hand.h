// Test hands written the way people write them: Hand h("10S QH 7C").
#pragma once

#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "rules/Card.h"

namespace kalvora::rules::test {

// The records and the caller's list of them, as a seat holds its cards.
class Hand {
 public:
  explicit Hand(std::string_view codes) {
    std::istringstream in{std::string(codes)};
    std::string code;
    while (in >> code) {
      Card card;
      if (!ParseCard(code, card)) ADD_FAILURE() << "bad card in test: " << code;
      records.push_back(card);
    }
    for (Card& card : records) list.push_back(&card);
    given = list;
  }
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  std::vector<Card> records;  // never resized: the list points into it
  std::vector<Card*> list;    // what the evaluator is given and may sort
  std::vector<Card*> given;   // the list as first given
};

inline std::string Text(std::span<Card* const> cards) {
  std::string text;
  for (const Card* card : cards) {
    if (!text.empty()) text += ' ';
    text += card->ToString();
  }
  return text;
}

// Cards written as codes ("10S QH JH") in the text form the evaluators show.
inline std::string Codes(std::string_view codes) {
  Hand hand(codes);
  return Text(hand.list);
}

inline bool IsRecordOf(const Hand& hand, const Card* card) {
  for (const Card& record : hand.records) {
    if (&record == card) return true;
  }
  return false;
}

}  // namespace kalvora::rules::test
