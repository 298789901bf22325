// The result of evaluating a hand: its type, a point that orders hands, the
// luck shown on the local player's meter and a short name of the hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora::rules {

// In rising order of strength.
enum class HandType : std::int32_t {
  HighCard = 0,
  Pair = 1,
  Color = 2,
  Sequence = 3,
  PureSequence = 4,
  Trail = 5,
};

// The member name ("HighCard", "PureSequence"); the seat shows it as is.
// Empty for a value outside the enum.
std::string_view HandTypeName(HandType type);

// The hand's description text ("High Card", "Pure Sequence").
std::string_view HandTypeDescription(HandType type);

struct HandDetail {
  std::int32_t point = 0;
  HandType handType = HandType::HighCard;
  std::string description;
  float luck = 0.0f;

  // The start of the type's luck band and the band's width; 0 and 0 for a
  // type outside the enum.
  static float getLuckStartOnHandType(HandType handType);
  static float getLuckRangeOnHandType(HandType handType);

  // luck = start + width * (point - type * 3000) / 3000, in single precision.
  void calculateLuckOnHandType();
};

}  // namespace kalvora::rules
