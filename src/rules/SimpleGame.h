// The plain evaluator of a three-card hand, and the base of every variation
// evaluator.
//
// Cards are records shared by reference, so an evaluator works on a list of
// pointers. Under plain rules `cards` is the caller's own list: it is sorted in
// place and put back into the order given, and `baseCard` holds the same
// records in that order. Variations that substitute cards keep the
// substitutes, and the list that holds them, inside the evaluator, so one
// evaluation never touches the heap and an evaluator can be copied or returned
// by value (a copy points at its own substitutes). The caller's list and
// records must outlive the evaluator and keep their size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "rules/Card.h"
#include "rules/HandDetail.h"

namespace kalvora::rules {

namespace detail {
// The evaluation steps every evaluator is made of (EvaluationSteps.h). They
// work on a SimpleGame so that GetResult can evaluate straight into the
// object it returns.
struct EvaluationSteps;
}  // namespace detail

class SimpleGame {
 public:
  // Absent (no value, empty lists) until a hand of exactly three is evaluated.
  std::optional<HandDetail> result;
  // The hand as evaluated; after evaluation in the order the cards were given.
  std::span<Card*> cards;
  // The list as given: the same records, in the order given.
  std::span<Card*> baseCard;

  // Evaluates at once: copy into baseCard, keep the list as cards, sortCard,
  // calculateResult, ArrageByBaseCard. Anything but three cards is left
  // unevaluated.
  explicit SimpleGame(std::span<Card*> list);
  // Evaluates nothing; variation evaluators run the steps themselves.
  SimpleGame() = default;

  SimpleGame(const SimpleGame& other);
  SimpleGame(SimpleGame&& other) noexcept;
  SimpleGame& operator=(const SimpleGame& other);
  SimpleGame& operator=(SimpleGame&& other) noexcept;
  ~SimpleGame() = default;

  // Sorts cards in place by value, ascending. Equal values keep the order
  // they had, so a rule that looks at suits (Red vs Black) is repeatable.
  void sortCard();
  // A fresh HandDetail from cards as they stand (ascending order assumed).
  void calculateResult();
  // Puts cards back into the order of baseCard, by record identity.
  void ArrageByBaseCard();

  // The hand tests, over cards as they stand.
  int getNumOfSameCard() const;
  int getTotalPoint() const;
  bool isColor() const;
  bool isSequence() const;
  bool isA23() const;

 private:
  friend struct detail::EvaluationSteps;
  static constexpr std::size_t kHandSize = 3;

  void copyFrom(const SimpleGame& other);
  std::span<Card*> rebase(std::span<Card*> list, const SimpleGame& other);
  Card* remap(Card* card, const SimpleGame& other);

  std::array<Card*, kHandSize> baseStore_{};
  std::array<Card*, kHandSize> ownStore_{};
  std::array<Card, kHandSize> substitutes_{};
  std::uint8_t ownCount_ = 0;
  std::uint8_t substituteCount_ = 0;
};

}  // namespace kalvora::rules
