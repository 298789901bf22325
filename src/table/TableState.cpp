/*
 * Calculates seat positions, turn times and permissions for the table from plain values. Two parts
 * keep state: TurnTimer counts its own clock down from tick to tick, and ApplyRoomContext
 * overwrites the room fields shared through GameManager.
 */
#include "table/TableState.h"

#include <chrono>
#include <cmath>

#include "core/GameManager.h"

namespace kalvora::table {

std::int64_t ServerSeatOnScreen(std::int64_t localSit, std::size_t screen) {
  constexpr auto n = static_cast<std::int64_t>(kScreenSeats);
  // Adding n keeps screens 0 and 1 from going negative: screen 0 gives (0 - 2 + 5) % 5 = 3, so a
  // player in seat 4 sees seat (4 + 3) % 5 = 2 there.
  const auto offset =
      (static_cast<std::int64_t>(screen) - static_cast<std::int64_t>(kMyScreenSeat) + n) % n;
  // The second + n and % n bring a negative localSit into range: -1 on screen 2 becomes 4.
  return ((localSit + offset) % n + n) % n;
}

bool CanSwitchTable(std::int64_t roomType) {
  return roomType != 2 && roomType != 3 && roomType != 6 && roomType != 7;
}

float TurnRingSeconds(double playerTurnTimeMs) {
  return static_cast<float>(playerTurnTimeMs / 1000.0 - 4.0);
}

std::optional<float> VariationChoiceLeft(double timerUsed) {
  const double left = 20.0 - timerUsed;
  if (left <= 0) return std::nullopt;
  return static_cast<float>(left);
}

std::string WinnersMessage(std::span<const std::string> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += " and ";
    out += names[i];
  }
  return out + " won this round";
}

bool CanLeaveGame(const LeaveCheck& c) {
  if (c.localIsDealer && c.gameStatus == 3) return false;
  return !c.hasTurnPlayer || !c.turnIsLocal || c.localPacked || c.occupiedSeats < 2;
}

// After Restart with total 40 and tick 0.25, the first tick shows a full ring, the 80th leaves 20
// and starts the warning on a local turn, the 160th spends the last of the time and the 161st
// reports timedOut.
TurnTimer::Step TurnTimer::Tick(bool hasTurnPlayer, bool localTurn) {
  Step step;
  if (current <= 0 || !hasTurnPlayer)
    step.timedOut = true;
  else
    step.ring = total > 0 ? current / total : 0;
  current -= tick;
  if (!warned && current <= total / 2 && localTurn) {
    warned = true;
    step.startWarning = true;
  }
  return step;
}

float ApplyRoomContext(const protocol::TableSnapshot& s, protocol::DateTime now) {
  GameManager::RoomType = s.RoomType;
  GameManager::RoomBootAmount = s.BootAmount;
  GameManager::CurrencyType = s.CurrencyType;
  GameManager::RoomVariationType = s.VariationType;
  GameManager::RoomGameStatus = s.GameStatus;
  GameManager::RoomPotAmount = s.PotAmount;
  GameManager::RoomCurrentPlayerSitIndex = s.CurrentPlayerSitIndex;
  GameManager::RoomTotalPlayer = s.TotalPlayer;
  GameManager::RoomTips = s.Tips;
  // The age is cut to whole seconds: 12.9 puts the dealer's change 12000 ms before now.
  const auto age =
      std::chrono::seconds(static_cast<std::int64_t>(std::trunc(s.LastDealerChangeTime)));
  GameManager::RoomLastDealerChanged =
      now - std::chrono::duration_cast<std::chrono::milliseconds>(age);
  return TurnRingSeconds(s.PlayerTurnTime);
}

}  // namespace kalvora::table
