// A small policy that plays the local player's turns by pressing the action
// panel's buttons, the way a person would: real clients fill tables in tests
// and load runs with it (kalvora --headless --autoplay POLICY).
//   "cautious": see the cards, then chaal on a pair or better, else pack
//               (blind where the cards cannot be seen yet); with a hand to
//               chaal on it shows as soon as two are left, and chaals only a
//               few times (more on a stronger hand) before it asks for a side
//               show where one is offered, else packs: it never lets the pot
//               run up on a middling hand, so its rounds end;
//   "random-legal": any move the panel offers.
// Both answer a side show asked of them on the popup's buttons, and both
// pick the variation at random from the dealer's list, when the local
// player deals on a variation table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rules/HandDetail.h"
#include "table/StakeRules.h"

namespace kalvora {

enum class AutoplayPolicy { None, Cautious, RandomLegal };

struct Autoplay {
  // The policy the program runs with (none: a person plays).
  static inline AutoplayPolicy policy = AutoplayPolicy::None;
  // Seconds from the turn's start to the press (kalvora --autoplay-think).
  static constexpr double kThinkSeconds = 1.5;
  static inline double thinkSeconds = kThinkSeconds;

  static std::optional<AutoplayPolicy> Parse(std::string_view name);
  // The move to press now, among those offered; `pick` in [0, 1) chooses for
  // the random policy. The hand is the local player's (none before seeing);
  // `chaals` how many chaals he made this round.
  static StakeRules::Move Decide(AutoplayPolicy policy, const StakeRules::Moves& offered, bool seen,
                                 std::optional<rules::HandType> hand, double pick,
                                 std::int64_t chaals = 0);
  // The answer to a side show asked of the local player: cautious accepts
  // with a pair or better, random-legal either way by `pick`.
  static bool AcceptSideShow(AutoplayPolicy policy, std::optional<rules::HandType> hand,
                             double pick);
  // How many chaals the cautious policy makes on a hand before it stops.
  static std::int64_t ChaalLimit(rules::HandType hand);
  // The variation to press in the dealer's list; `pick` in [0, 1). None for
  // an empty list.
  static std::optional<std::int64_t> ChooseVariation(AutoplayPolicy policy,
                                                     std::span<const std::int64_t> codes,
                                                     double pick);
};

}  // namespace kalvora
