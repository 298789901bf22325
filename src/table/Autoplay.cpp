#include "table/Autoplay.h"

#include <cstddef>

namespace kalvora {

std::optional<AutoplayPolicy> Autoplay::Parse(std::string_view name) {
  if (name == "cautious") return AutoplayPolicy::Cautious;
  if (name == "random-legal") return AutoplayPolicy::RandomLegal;
  return std::nullopt;
}

StakeRules::Move Autoplay::Decide(AutoplayPolicy policy, const StakeRules::Moves& offered,
                                  bool seen, std::optional<rules::HandType> hand, double pick) {
  const auto moves = offered.view();
  const StakeRules::Move pack{PlayerStatus::Packed, 0};
  auto find = [&moves](std::int64_t status) -> std::optional<StakeRules::Move> {
    for (const auto& m : moves)
      if (m.status == status) return m;  // the plain stake comes before its double
    return std::nullopt;
  };
  if (policy == AutoplayPolicy::RandomLegal && !moves.empty()) {
    auto i = static_cast<std::size_t>(pick * static_cast<double>(moves.size()));
    if (i >= moves.size()) i = moves.size() - 1;
    return moves[i];
  }
  if (!seen) {
    if (auto see = find(PlayerStatus::CardSeen)) return *see;
    if (auto blind = find(PlayerStatus::Blind)) return *blind;
    return pack;
  }
  if (hand && *hand >= rules::HandType::Pair)
    if (auto chaal = find(PlayerStatus::Chaal)) return *chaal;
  return pack;
}

std::optional<std::int64_t> Autoplay::ChooseVariation(AutoplayPolicy policy,
                                                      std::span<const std::int64_t> codes,
                                                      double pick) {
  if (policy == AutoplayPolicy::None || codes.empty()) return std::nullopt;
  auto i = static_cast<std::size_t>(pick * static_cast<double>(codes.size()));
  if (i >= codes.size()) i = codes.size() - 1;
  return codes[i];
}

}  // namespace kalvora
