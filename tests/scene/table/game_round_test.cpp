// The round as the table shows it, on the manual clock: status codes, the
// countdown, the turn ring and its warning, statuses, shows, results, the
// crown and the comparison popup.
#include "scene/table/GameWorld.h"
#include "ui/Widgets.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

// Plays rounds on a joined table by pushing server events and stepping a manual clock, then reads
// timers, sounds, animator states and the GameManager statics. A turn event restarts the ring,
// status 1 starts the countdown, and a result or a winner's status closes the round. A side show
// works in two steps: a request stores the two players in ssrP1 and ssrP2, and a later event plays
// their comparison. Waits are chosen to fall just before or just after a moment, so changing a
// duration in the table means working them out again.
class GameRoundTest : public GameWorld {
 protected:
  // Seated with Kabir (server seat 4) and Priya (1), a round under way.
  void Playing() {
    // Status 2 with seat 4 puts u4 on turn, and 300 is three boots of 100. The pot goes into the
    // snapshot before Enter because entering is what fills the table from it.
    Json s = Snapshot(Three(), 2, 4);
    s["PotAmount"] = 300;
    Enter(s);
  }
};

TEST_F(GameRoundTest, TheWarningComesTwelvePointSevenFiveSecondsIntoTheLocalTurnOnce) {
  Playing();
  // Taken after the entry, so vibrations from joining don't count.
  const int before = vibration.count;
  Turn("me", 3);
  EXPECT_EQ(vibration.count, before + 1);  // the turn itself
  EXPECT_EQ(Played("Sounds/Turn"), 1);
  // 12.74 s stops just short of 12.75, and the 0.02 s below passes it at 12.76, so the warning is
  // caught from both sides.
  world.Advance(12.74);
  EXPECT_EQ(vibration.count, before + 1);
  EXPECT_EQ(Played("Sounds/Tick"), 0);
  EXPECT_FALSE(table->timer.warned);
  world.Advance(0.02);
  EXPECT_TRUE(table->timer.warned);
  EXPECT_EQ(vibration.count, before + 2);
  EXPECT_EQ(Played("Sounds/Tick"), 1);
  world.Advance(5);
  EXPECT_EQ(vibration.count, before + 2);  // once per turn
  EXPECT_GT(Played("Sounds/Tick"), 5);     // the tick repeats at its clip's length
  // 12.74 + 0.02 + 5 is 17.76 s of the 26, so about 8.25 / 26 = 0.317 of the ring is left; the
  // tolerance absorbs the extra hundredth.
  EXPECT_NEAR(table->timerAnimation->value, (26 - 17.75) / 26, 0.02);

  // The next turn may warn again; another player's turn never does.
  Turn("u1", 1);
  // Read after the turn has passed to u1, so a tick still looping from the local turn would raise
  // the count during the 20 s.
  const int ticks = Played("Sounds/Tick");
  world.Advance(20);
  EXPECT_EQ(vibration.count, before + 2);
  EXPECT_EQ(Played("Sounds/Tick"), ticks);
  Turn("me", 3);
  world.Advance(13);
  // Two more than before: one for the new turn and one for its warning, since 13 s is past 12.75.
  // The warned mark must therefore be reset when a turn begins.
  EXPECT_EQ(vibration.count, before + 4);
}

TEST_F(GameRoundTest, TheRingRunsOutAndTheTimeOutSendsNothing) {
  Playing();
  Turn("u4", 4);
  // Counted after the turn event, so a message sent by the client when the 26 s run out would show
  // up as a difference.
  const size_t sent = socket.sent.size();
  world.Advance(26.5);
  EXPECT_LE(table->timerAnimation->value, 0.01f);
  EXPECT_EQ(socket.sent.size(), sent);
}

TEST_F(GameRoundTest, BootInATurnChangeIsNeverAppliedAndOtherMovesAre) {
  Playing();
  const auto pot = GameManager::RoomPotAmount;
  const auto chips = ByUser("u4")->playerChips;
  // The last three arguments describe the move just made, here u4's, while the first two name who
  // plays next. The boot is already in the pot from the start of the round, so applying it here
  // would charge u4 twice.
  Turn("u1", 1, PlayerStatus::Boot, 100, "u4");
  EXPECT_EQ(GameManager::RoomPotAmount, pot);
  EXPECT_EQ(ByUser("u4")->playerChips, chips);
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  EXPECT_EQ(ByUser("u1")->playerStatus, PlayerStatus::Chaal);
  EXPECT_EQ(GameManager::RoomPotAmount, pot + 200);
  EXPECT_TRUE(mine()->PlayerTimer->activeSelf());
  EXPECT_FALSE(ByUser("u4")->PlayerTimer->activeSelf());
}

TEST_F(GameRoundTest, AStatusOneCountsDownOnceFromSixWhateverComesAgain) {
  Playing();
  socket.Push("ON_GAME_STATUS_CHANGE", Json{{"GameStatus", 1}});
  ASSERT_TRUE(table->countdownRunning());
  // Kept to tell a countdown left running from one replaced by an equal one: the second event must
  // leave this same animation in place.
  const auto first = table->newRoundAnimation;
  EXPECT_EQ(GameManager::RoomPotAmount, 0);
  world.Advance(2.5);
  socket.Push("ON_GAME_STATUS_CHANGE", Json{{"GameStatus", 1}});
  EXPECT_EQ(table->newRoundAnimation, first);
  // 2.5 + 3.6 is 6.1 s, just past the six counted from the first event. Had the second event
  // restarted the count, it would run until 8.5 s and still be going here. Five ordinary sounds
  // and one last sound make up the six numbers.
  world.Advance(3.6);
  EXPECT_FALSE(table->countdownRunning());
  EXPECT_EQ(Played("Sounds/Count"), 5);
  EXPECT_EQ(Played("Sounds/CountLast"), 1);
}

TEST_F(GameRoundTest, ARoundDealtStopsTheCountdownAndPlacesTheCoin) {
  // A snapshot that already has status 1 starts the countdown by itself, without a status event.
  Enter(Snapshot(Three(), 1));
  EXPECT_TRUE(table->countdownRunning());
  EXPECT_EQ(table->tableMessage, "New round starting ");
  Json e{{"GameStatus", 2},
         {"DealUserId", "u1"},
         {"DealSitIndex", 1},
         {"VariationType", 0},
         {"PlayerStatus", 1},
         {"BootAmount", 100},
         {"UserData", Json::array({Json{{"SitIndex", 3}, {"PlayerChips", 50000}},
                                   Json{{"SitIndex", 4}, {"PlayerChips", 40000}},
                                   Json{{"SitIndex", 1}, {"PlayerChips", 30000}}})}};
  socket.Push("ON_GAME_STATUS_CHANGE", e);
  EXPECT_FALSE(table->countdownRunning());
  // Dealing starts with the status 2 event and lasts until the first turn event, which clears it
  // below.
  EXPECT_TRUE(GameManager::isDealing);
  EXPECT_TRUE(table->dealCoin->activeSelf());
  // No time has passed since the event, so the coin is put at the dealer's place directly.
  EXPECT_EQ(table->dealCoin->position(), ByUser("u1")->dealCoinPosition->position());
  EXPECT_EQ(GameManager::RoomPotAmount, 300);  // three boots
  Turn("u4", 4);
  EXPECT_FALSE(GameManager::isDealing);
}

TEST_F(GameRoundTest, TwoWinnersAreNamedTogether) {
  Playing();
  // The pot of 300 is split as 150 each, and the message names the two players with a share by
  // first name, in the order of this list. The local player's zero makes a loss.
  Json users =
      Json::array({ResultUser("u4", 150, 10), ResultUser("u1", 150, 10), ResultUser("me", 0, 2)});
  socket.Push("ON_RESULT", Json{{"Users", users}});
  EXPECT_EQ(table->tableMessage, "Kabir and Priya won this round");
  // The result itself moves the room to status 1; no status event was pushed.
  EXPECT_EQ(GameManager::RoomGameStatus, 1);
  EXPECT_EQ(mine()->playerStatus, PlayerStatus::Loss);
  EXPECT_EQ(Played("Sounds/Win"), 1);
}

TEST_F(GameRoundTest, EqualPointsInATwoHandResultCrownTheSecond) {
  Playing();
  socket.Push("ON_RESULT",
              Json{{"Users", Json::array({ResultUser("u4", 0, 40), ResultUser("u1", 300, 40)})}});
  EXPECT_TRUE(table->SSRBox->activeSelf());
  EXPECT_EQ(table->sideShowResultAnimator->currentState(), "SSROpen");
  EXPECT_EQ(table->SSRPlayerName1->text(), "Kabir Rao");
  // 1.255 s in all, which ends while the second hand is marked as the winner. Both hands have 40
  // points, and the mark goes to the second entry.
  world.Advance(0.33 + 3.5 * 0.25 + 0.05);
  EXPECT_EQ(table->sideShowResultAnimator->currentState(), "SSRWin2");
  EXPECT_TRUE(table->SSRWinMark2->activeSelf());
  EXPECT_FALSE(table->SSRWinMark1->activeSelf());
  // A further 3.525 s, by which the comparison has closed and its box is hidden again.
  world.Advance(0.25 + 3.5 * 0.85 + 0.3);
  EXPECT_EQ(table->sideShowResultAnimator->currentState(), "SSRClose");
  EXPECT_FALSE(table->SSRBox->activeSelf());
}

TEST_F(GameRoundTest, AFullPotSoundsForEveryoneAndSparklesOnlyForItsWinner) {
  for (const bool localWins : {false, true}) {
    SCOPED_TRACE(localWins);
    // The list of played sounds grows across passes, so without clearing it the count of one would
    // fail the second time.
    sink.played.clear();
    Playing();
    // Set after Playing, because entering writes the snapshot's 300 over it. 1024 boots of 100
    // make 102400, the full pot.
    GameManager::RoomPotAmount = 1024 * 100;
    Json users = Json::array(
        {ResultUser("me", localWins ? 500 : 0, 30), ResultUser("u4", localWins ? 0 : 500, 20)});
    socket.Push("ON_RESULT", Json{{"Users", users}});
    EXPECT_EQ(Played("Sounds/FullPot"), 1);
    EXPECT_EQ(table->FullpotParticle->isPlaying(), localWins);
  }
  sink.played.clear();
  Playing();
  // One chip below the limit, with the local player winning, so only the size of the pot can keep
  // the sound away.
  GameManager::RoomPotAmount = 1024 * 100 - 1;
  socket.Push("ON_RESULT", Json{{"Users", Json::array({ResultUser("me", 500, 30)})}});
  EXPECT_EQ(Played("Sounds/FullPot"), 0);
}

TEST_F(GameRoundTest, TheCrownStaysHiddenWhileNobodyIsUp) {
  Playing();
  // Nobody's chips have moved since the entry, so nobody is ahead and there is no one to crown. A
  // loss alone, as u1's below, doesn't put the others ahead either.
  table->SetupCrown();
  EXPECT_FALSE(table->crownObject->activeSelf());
  ByUser("u1")->playerChips -= 500;
  table->SetupCrown();
  EXPECT_FALSE(table->crownObject->activeSelf());
  ByUser("u4")->playerChips += 700;
  mine()->playerChips += 700;
  table->SetupCrown();
  EXPECT_TRUE(table->crownObject->activeSelf());
  // Equal leads go to the first seat on screen: Kabir sits in screen seat 3, after seat 2.
  EXPECT_EQ(table->crownPlayer, mine());
  EXPECT_EQ(table->crownObject->parent(), mine()->crownPosition);
}

TEST_F(GameRoundTest, StatusEventsOfWinnerAndLoserEndTheTurn) {
  Playing();
  Turn("u4", 4);
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "u4"}, {"PlayerStatus", 13}, {"PlayerLastAmount", 300}});
  EXPECT_EQ(table->tableMessage, "Kabir won this round");
  EXPECT_EQ(GameManager::RoomPotAmount, 0);
  EXPECT_FALSE(ByUser("u4")->PlayerTimer->activeSelf());
  // The id belongs to nobody at the table. If the 300 were added before the player is looked up,
  // the pot would read 300 instead of staying at zero.
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "ghost"}, {"PlayerStatus", 3}, {"PlayerLastAmount", 300}});
  EXPECT_EQ(GameManager::RoomPotAmount, 0);
}

TEST_F(GameRoundTest, AShowOpensBothHandsAndAPreparedComparisonPlaysOnce) {
  Playing();
  table->ShowSideShowPopup(ByUser("u4"));
  EXPECT_TRUE(table->sideShowPopup->isOpen);
  EXPECT_EQ(table->SS_detaile->text(), "Kabir Rao request you for sideshow.");
  EXPECT_EQ(mine()->sideShowUserId, "u4");
  // Stores the pair for the next show event, u4 as the first hand and the local player as the
  // second. That event uses the pair up, which is why ssrP1 is null afterwards.
  table->setupSideshowResult(ByUser("u4"), mine());
  // Both hands get these same cards, so the points, 90 against 20, are all that tells them apart
  // and gives SSRWin1.
  Json cards = Json::array({Json{{"Type", 3}, {"Value", 12}}, Json{{"Type", 3}, {"Value", 11}},
                            Json{{"Type", 3}, {"Value", 10}}});
  auto shown = [&](const std::string& id, int point) {
    return Json{{"UserId", id},
                {"Result", Json{{"baseCard", cards}, {"handDetail", Json{{"point", point}}}}}};
  };
  socket.Push("ON_SHOW_PLAYER_CARD",
              Json{{"Users", Json::array({shown("u4", 90), shown("me", 20)})}});
  world.Advance(0.5);
  EXPECT_FALSE(table->sideShowPopup->isOpen);
  EXPECT_TRUE(CardsShown(3));
  EXPECT_TRUE(table->SSRPlayerCard1[0]->isOpen());
  world.Advance(1.0);
  EXPECT_EQ(table->sideShowResultAnimator->currentState(), "SSRWin1");
  EXPECT_EQ(table->ssrP1, nullptr);
  // A second show without a request plays no comparison.
  world.Advance(5);
  socket.Push("ON_SHOW_PLAYER_CARD",
              Json{{"Users", Json::array({shown("u4", 90), shown("me", 20)})}});
  // The five seconds before the second show let the first comparison close, so an open box here
  // could only belong to a new one.
  EXPECT_FALSE(table->SSRBox->activeSelf());
}

TEST_F(GameRoundTest, ASideShowAskedOfTheLocalPlayerOpensTheRequestAndItsWinPlaysTheComparison) {
  Playing();
  // The same event serves both steps here: code 7 asks for a side show and code 12 reports that it
  // was won.
  auto status = [&](const std::string& id, int code, int amount) {
    socket.Push("ON_PLAYER_STATUS_CHANGE",
                Json{{"PlayerUserId", id}, {"PlayerStatus", code}, {"PlayerLastAmount", amount}});
  };
  // Priya (server seat 1) asks the player before her, Kabir (4): not the local player.
  status("u1", 7, 200);
  EXPECT_FALSE(table->sideShowPopup->isOpen);
  // Kabir (4) asks the local player (3).
  status("u4", 7, 200);
  EXPECT_TRUE(table->sideShowPopup->isOpen);
  EXPECT_EQ(mine()->sideShowUserId, "u4");
  // The asker is stored first and the player asked second, so a win by the asker ends in SSRWin1
  // below.
  EXPECT_EQ(table->ssrP1, ByUser("u4"));
  EXPECT_EQ(table->ssrP2, mine());
  world.Advance(0.5);
  status("u4", 12, 0);
  // 0.88 s, shorter than the 1.255 s used for a round result, and already inside the winner's
  // state.
  world.Advance(0.33 + 2.0 * 0.25 + 0.05);
  EXPECT_FALSE(table->sideShowPopup->isOpen);
  EXPECT_EQ(table->sideShowResultAnimator->currentState(), "SSRWin1");
}

TEST_F(GameRoundTest, ARoundWonMovesTheCrownToTheWinner) {
  Playing();
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "u1"}, {"PlayerStatus", 13}, {"PlayerLastAmount", 300}});
  EXPECT_TRUE(table->crownObject->activeSelf());
  EXPECT_EQ(table->crownPlayer, ByUser("u1"));
  // The crown is visible and assigned at once, but its place is read after half a second.
  world.Advance(0.5);
  EXPECT_EQ(table->crownObject->position(), ByUser("u1")->crownPosition->position());
}

}  // namespace
}  // namespace kalvora::testing
