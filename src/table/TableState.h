// The arithmetic of the table that needs no scene: where the server's seat
// numbers land on screen, when the player may leave or switch, the table's
// limits, the turn ring's clock, the winners' line, and the room context
// taken from a join snapshot. GameScene shows what these decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/messages/Table.h"

namespace kalvora::table {

inline constexpr std::size_t kScreenSeats = 5;
// The local player's screen seat.
inline constexpr std::size_t kMyScreenSeat = 2;

// The server seat shown in screen seat `screen` when the local player sits
// in server seat `localSit`: the seats follow the server's order clockwise
// from the local player's (screen 2 = s, 3 = s+1, 4 = s+2, 0 = s+3, 1 = s+4).
std::int64_t ServerSeatOnScreen(std::int64_t localSit, std::size_t screen);

// Private and family tables (2, 3, 6, 7) are joined by their code or their
// owner: another table of the same kind does not exist to switch to.
bool CanSwitchTable(std::int64_t roomType);

// The ring runs out 4 s before the server ends the turn, so that a move made
// at the last moment still arrives in time.
float TurnRingSeconds(double playerTurnTimeMs);

// Seconds left to the dealer choosing a variation when the table is joined
// `timerUsed` seconds into the 20 s choice; none when the time is gone.
std::optional<float> VariationChoiceLeft(double timerUsed);

inline std::int64_t MaxChaal(std::int64_t boot) {
  return 128 * boot;
}
inline std::int64_t PotLimit(std::int64_t boot) {
  return 1024 * boot;
}
// The least a player must hold to sit at a table of this boot.
inline std::int64_t SwitchMinimum(std::int64_t boot) {
  return 128 * boot;
}
inline bool PotLimitReached(std::int64_t pot, std::int64_t boot) {
  return pot >= PotLimit(boot);
}

// "A won this round", "A and B won this round".
std::string WinnersMessage(std::span<const std::string> names);

// Which of two compared hands wins: 0 when the first has more points,
// otherwise 1 (equal points go to the second).
inline std::size_t ComparisonWinner(std::int64_t firstPoint, std::int64_t secondPoint) {
  return firstPoint > secondPoint ? 0 : 1;
}

// What decides whether the local player may get up.
struct LeaveCheck {
  bool localIsDealer = false;
  std::int64_t gameStatus = 0;
  bool hasTurnPlayer = false;
  bool turnIsLocal = false;
  bool localPacked = false;
  std::size_t occupiedSeats = 0;
};
// Not while choosing the variation as the dealer, nor during one's own live
// turn against an opponent.
bool CanLeaveGame(const LeaveCheck& c);

// The turn ring's clock, ticked every `tick` seconds.
class TurnTimer {
 public:
  float total = 40;     // totalTimerTime
  float current = 10;   // currentTimerTime
  float tick = 0.25f;   // timerUpdateTime
  bool warned = false;  // isclockTickOn

  struct Step {
    bool timedOut = false;      // the turn is over (or there is none)
    float ring = 1;             // the ring's remaining fraction, when running
    bool startWarning = false;  // the half-time warning begins with this tick
  };

  // A new full turn; the warning may come again.
  void Restart() {
    warned = false;
    current = total;
  }
  // One tick: the ring shows the time left, then the tick is spent; the
  // warning starts (once) on the local player's turn when half is gone.
  Step Tick(bool hasTurnPlayer, bool localTurn);
};

// The room context of a join snapshot, stored into GameManager in the order
// the table reads it back (room type, boot, currency, variation, status, pot,
// turn seat, players, tips, the dealer's last change `nowSeconds` minus its
// age); returns the turn's ring length.
float ApplyRoomContext(const protocol::TableSnapshot& snapshot, protocol::DateTime now);

}  // namespace kalvora::table
