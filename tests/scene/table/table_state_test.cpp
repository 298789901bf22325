// The table's arithmetic without a scene: seat numbering, leaving, limits,
// the turn clock, the winners' line and the room context of a snapshot.
#include <gtest/gtest.h>

#include <chrono>

#include "core/GameManager.h"
#include "table/TableState.h"

namespace kalvora::table {
namespace {

// The second argument is the screen seat and the result is the server seat shown there: (s +
// screen - 2) modulo 5. For local seat 4, screen seat 3 shows server seat 0 and screen seat 1
// shows server seat 3.
TEST(TableStateTest, EveryLocalSeatPutsItselfInScreenSeatTwoAndTheOthersClockwise) {
  for (std::int64_t s = 0; s < 5; ++s) {
    EXPECT_EQ(ServerSeatOnScreen(s, 2), s);
    EXPECT_EQ(ServerSeatOnScreen(s, 3), (s + 1) % 5);
    EXPECT_EQ(ServerSeatOnScreen(s, 4), (s + 2) % 5);
    EXPECT_EQ(ServerSeatOnScreen(s, 0), (s + 3) % 5);
    EXPECT_EQ(ServerSeatOnScreen(s, 1), (s + 4) % 5);
  }
}

TEST(TableStateTest, WhoMayLeave) {
  struct Case {
    LeaveCheck check;
    bool may;
  };
  // The packed row and the lone player's row each change a single value of the refused live turn,
  // so either one is enough to free the player. The last two rows differ only in the status: 3
  // holds the dealer back, 2 does not.
  const Case cases[] = {
      {{false, 2, false, false, false, 3}, true},  // nobody's turn
      {{false, 2, true, false, false, 3}, true},   // someone else's turn
      {{false, 2, true, true, false, 3}, false},   // one's own live turn
      {{false, 2, true, true, true, 3}, true},     // packed
      {{false, 2, true, true, false, 1}, true},    // alone at the table
      {{true, 3, false, false, false, 3}, false},  // the dealer choosing the variation
      {{true, 2, false, false, false, 3}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(CanLeaveGame(c.check), c.may);
}

// The turn ring runs four seconds less than the server's turn, 30 - 4 = 26. The variation choice
// has 20 seconds, and with none left the result is empty, not zero. The pot limit is 1024 boots
// and counts as reached on the exact amount. In a comparison a tie goes to the second player,
// index 1.
TEST(TableStateTest, LimitsTurnsAndWinners) {
  EXPECT_FLOAT_EQ(TurnRingSeconds(30000), 26);
  EXPECT_EQ(VariationChoiceLeft(5), 15.0f);
  EXPECT_EQ(VariationChoiceLeft(20), std::nullopt);
  EXPECT_TRUE(PotLimitReached(102400, 100));
  EXPECT_FALSE(PotLimitReached(102399, 100));
  const std::string two[] = {"Kabir", "Priya"};
  EXPECT_EQ(WinnersMessage(two), "Kabir and Priya won this round");
  EXPECT_EQ(WinnersMessage(std::span(two, 1)), "Kabir won this round");
  EXPECT_EQ(ComparisonWinner(40, 40), 1u);
  EXPECT_EQ(ComparisonWinner(41, 40), 0u);
  EXPECT_TRUE(CanSwitchTable(1));
  EXPECT_FALSE(CanSwitchTable(7));
}

// A tick stands for a quarter of a second, so 120 ticks cover 30 seconds, more than the 26 of the
// turn. The warning comes on the 52nd tick, index 51: 52 * 0.25 = 13 seconds, half of the total,
// while warnedAt holds 51 * 0.25 = 12.75. With false as first argument the clock times out on its
// first tick.
TEST(TableStateTest, TheTurnClockWarnsOnceAtHalfTimeOnTheLocalTurn) {
  TurnTimer t;
  t.total = 26;
  t.Restart();
  int warnings = 0;
  double warnedAt = -1;
  for (int tick = 0; tick < 120; ++tick) {
    auto step = t.Tick(true, true);
    if (step.startWarning) {
      ++warnings;
      warnedAt = tick * 0.25;
    }
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_DOUBLE_EQ(warnedAt, 12.75);
  EXPECT_TRUE(t.Tick(true, true).timedOut);
  t.Restart();
  for (int tick = 0; tick < 120; ++tick) EXPECT_FALSE(t.Tick(true, false).startWarning);
  t.Restart();
  EXPECT_TRUE(t.Tick(false, false).timedOut);
}

// One call does two things: it copies the snapshot into the static room fields of GameManager and
// returns the ring seconds, 20 - 4 = 16. The dealer's age of 90.9 seconds is cut to 90 before it
// is taken from now.
TEST(TableStateTest, TheSnapshotsRoomContext) {
  protocol::TableSnapshot s;
  s.RoomType = 5;
  s.BootAmount = 250;
  s.CurrencyType = 1;
  s.GameStatus = 2;
  s.PotAmount = 1750;
  s.CurrentPlayerSitIndex = 4;
  s.TotalPlayer = 3;
  s.Tips = 20;
  s.LastDealerChangeTime = 90.9;
  s.PlayerTurnTime = 20000;
  const auto now = protocol::DateTime(std::chrono::milliseconds(1'000'000));
  EXPECT_FLOAT_EQ(ApplyRoomContext(s, now), 16);
  EXPECT_EQ(GameManager::RoomType, 5);
  EXPECT_EQ(GameManager::RoomBootAmount, 250);
  EXPECT_EQ(GameManager::CurrencyType.get(), 1);
  EXPECT_EQ(GameManager::RoomPotAmount, 1750);
  EXPECT_EQ(GameManager::RoomCurrentPlayerSitIndex, 4);
  EXPECT_EQ(GameManager::RoomTips, 20);
  EXPECT_EQ(GameManager::RoomLastDealerChanged, now - std::chrono::seconds(90));
}

}  // namespace
}  // namespace kalvora::table
