// The variations as the table sees them: the code of each, its name, the one
// dispatch that picks the evaluator for a code, and which displayed cards are
// wild. GameManager forwards its GetResult, FindAllJoker and GetVariationName
// here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rules/Card.h"
#include "rules/SimpleGame.h"

namespace kalvora::rules {

// Variation codes, as held in RoomVariationType and sent as "VariationType".
namespace Variation {
inline constexpr std::int64_t Simple = 0;
inline constexpr std::int64_t AK47 = 1;
inline constexpr std::int64_t Joker = 2;
inline constexpr std::int64_t LowestJoker = 3;
inline constexpr std::int64_t FaceOff = 4;
inline constexpr std::int64_t NineNineNine = 5;
inline constexpr std::int64_t Muflis = 6;
inline constexpr std::int64_t FourXBoot = 7;
inline constexpr std::int64_t HighestJoker = 8;
inline constexpr std::int64_t TeenPeTeen = 9;
inline constexpr std::int64_t ColorJoker = 10;
inline constexpr std::int64_t RedVsBlack = 11;
inline constexpr std::int64_t Lucky13 = 12;
inline constexpr std::int64_t ChattiBaat = 13;
}  // namespace Variation

// "SIMPLE" for 0, the variation's name for 1 to 13, "Simple" for any other.
std::string_view GetVariationName(std::int64_t variationType);

// Evaluates three cards under a variation and returns the evaluator, sliced
// to its SimpleGame part (which owns any substitutes). Codes 2 and 10 read
// the joker's value or suit; without a joker no card is wild there. The
// list and its records must outlive the returned evaluator.
SimpleGame GetResult(std::span<Card*> cards, std::int64_t variationType, const Card* joker);

// What FindAllJoker needs of a displayed card: the card it shows.
class CardView {
 public:
  virtual ~CardView() = default;
  virtual const Card& GetCard() const = 0;
};

// The displayed cards of one seat that show as wild under a variation: by
// value (codes 1 and 2), the lowest or the highest value of the seat (codes
// 3 and 8, which first sort the given list in place ascending by value) or by
// suit (code 10). Codes 2 and 10 mark nothing without a joker.
std::vector<CardView*> FindAllJoker(std::span<CardView*> cardObjects, std::int64_t variationType,
                                    const CardView* jokerObject);

}  // namespace kalvora::rules
