// kalvora-tool stakes: the moves the client's action panel offers, from the
// outside, so the server's own rules can be checked against them.
//
//   kalvora-tool stakes    JSON lines on stdin, one result line out each
//
// In:  {"Boot":10,"Variation":0,"Me":2,"Seats":[{"Sit":0,"Id":"a","Status":3,
//       "Last":100,"Seen":true,"Packed":false,"Chips":1000,"Blinds":0},...]}
// Out: {"Stake":50,"Moves":[[2,0],[4,50],[5,50],[5,100]]}
//      or {"Error":"..."} for a line that cannot be read.
#include <array>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "table/SeatState.h"
#include "table/StakeRules.h"
#include "tool/commands.h"

namespace kalvora::tool {

namespace {

nlohmann::json Answer(const nlohmann::json& in) {
  const auto& list = in.at("Seats");
  if (!list.is_array() || list.size() > kMaxSeats) return {{"Error", "Seats: at most 8"}};
  std::array<SeatState, kMaxSeats> seats{};
  std::array<SeatState*, kMaxSeats> refs{};
  const std::int64_t me = in.at("Me").get<std::int64_t>();
  SeatState* mine = nullptr;
  std::size_t n = 0;
  for (const auto& j : list) {
    SeatState& s = seats[n];
    s.active = true;
    s.sitIndex = j.at("Sit").get<std::int64_t>();
    s.playerId = j.value("Id", std::to_string(s.sitIndex));
    s.playerStatus = j.at("Status").get<std::int64_t>();
    s.playerLastAmount = j.at("Last").get<std::int64_t>();
    s.isCardSeen = j.at("Seen").get<bool>();
    s.isPacked = j.value("Packed", false);
    s.playerChips = j.value("Chips", std::int64_t{0});
    s.playerBlindCount = j.value("Blinds", std::int64_t{0});
    refs[n] = &s;
    if (s.sitIndex == me) mine = &s;
    ++n;
  }
  if (!mine) return {{"Error", "Me: no such seat"}};
  const std::span<SeatState* const> view(refs.data(), n);
  const StakeRules::Situation situation =
      StakeRules::SituationOf(view, mine, in.at("Boot").get<std::int64_t>(),
                              in.value("Variation", std::int64_t{0}), false, false);
  nlohmann::json moves = nlohmann::json::array();
  const StakeRules::Moves offered = StakeRules::Offered(*mine, situation);
  for (const StakeRules::Move& m : offered.view()) moves.push_back({m.status, m.amount});
  return {{"Stake", situation.stake}, {"Moves", std::move(moves)}};
}

}  // namespace

int RunStakes(int argc, char** /*argv*/) {
  if (argc > 1) {
    std::cerr << "usage: kalvora-tool stakes   (JSON lines on stdin)\n";
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    nlohmann::json out;
    try {
      out = Answer(nlohmann::json::parse(line));
    } catch (const std::exception& e) {
      out = {{"Error", e.what()}};
    }
    std::cout << out.dump() << '\n' << std::flush;
  }
  return 0;
}

}  // namespace kalvora::tool
