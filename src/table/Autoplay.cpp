/*
 * Decides what an automatic player presses from the policy, the offered choices and a number drawn
 * by the caller. It draws no random numbers itself, so the same arguments give the same answer.
 */
#include "table/Autoplay.h"

#include <cstddef>

namespace kalvora {

std::optional<AutoplayPolicy> Autoplay::Parse(std::string_view name) {
  if (name == "cautious") return AutoplayPolicy::Cautious;
  if (name == "random-legal") return AutoplayPolicy::RandomLegal;
  return std::nullopt;
}

std::int64_t Autoplay::ChaalLimit(rules::HandType hand) {
  switch (hand) {
    case rules::HandType::HighCard:
      return 0;
    case rules::HandType::Pair:
      return 2;
    case rules::HandType::Color:
      return 3;
    case rules::HandType::Sequence:
      return 4;
    case rules::HandType::PureSequence:
    case rules::HandType::Trail:
      return 8;
  }
  // Reached only by a value outside the enumerators above.
  return 0;
}

StakeRules::Move Autoplay::Decide(AutoplayPolicy policy, const StakeRules::Moves& offered,
                                  bool seen, std::optional<rules::HandType> hand, double pick,
                                  std::int64_t chaals) {
  const auto moves = offered.view();
  // The fallback when nothing else fits; it is returned without checking that it was offered.
  const StakeRules::Move pack{PlayerStatus::Packed, 0};
  auto find = [&moves](std::int64_t status) -> std::optional<StakeRules::Move> {
    for (const auto& m : moves)
      if (m.status == status) return m;  // the plain stake comes before its double
    return std::nullopt;
  };
  if (policy == AutoplayPolicy::RandomLegal && !moves.empty()) {
    // Scales pick to an index: 0.5 with five moves gives 2. The clamp covers a pick of 1.0, which
    // would give 5.
    auto i = static_cast<std::size_t>(pick * static_cast<double>(moves.size()));
    if (i >= moves.size()) i = moves.size() - 1;
    return moves[i];
  }
  if (!seen) {
    if (auto see = find(PlayerStatus::CardSeen)) return *see;
    if (auto blind = find(PlayerStatus::Blind)) return *blind;
    return pack;
  }
  // Relies on HandType being ordered by strength, with HighCard below Pair.
  if (!hand || *hand < rules::HandType::Pair) return pack;
  if (auto show = find(PlayerStatus::Show)) return *show;
  // A pair has a limit of 2: it chaals at counts 0 and 1, then asks for a side show, or packs.
  if (chaals < ChaalLimit(*hand))
    if (auto chaal = find(PlayerStatus::Chaal)) return *chaal;
  if (auto side = find(PlayerStatus::SideShow)) return *side;
  return pack;
}

bool Autoplay::AcceptSideShow(AutoplayPolicy policy, std::optional<rules::HandType> hand,
                              double pick) {
  if (policy == AutoplayPolicy::RandomLegal) return pick < 0.5;
  return hand && *hand >= rules::HandType::Pair;
}

std::optional<std::int64_t> Autoplay::ChooseVariation(AutoplayPolicy policy,
                                                      std::span<const std::int64_t> codes,
                                                      double pick) {
  // Apart from None, the policies share the same random choice.
  if (policy == AutoplayPolicy::None || codes.empty()) return std::nullopt;
  auto i = static_cast<std::size_t>(pick * static_cast<double>(codes.size()));
  if (i >= codes.size()) i = codes.size() - 1;
  return codes[i];
}

}  // namespace kalvora
