// The table's entry and exit as a player meets them: the join and each of
// its answers, the snapshot, the seats around the local player, events that
// arrive while joining, players coming and going, the menu, leaving and
// switching tables.
#include "scene/table/GameWorld.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

// Drives the way into a table and out of it by feeding socket messages and moving a manual clock,
// then reads the widgets, the GameManager statics and the requests sent. Open starts the join and
// leaves it unanswered, so a test can push events before Answer delivers the snapshot; Enter goes
// straight to a joined table. The local player holds server seat 3 and is drawn in screen seat 2,
// so seat(c) counts by the screen while SitIndex counts by the server. Steps that the table delays
// need world.Advance before their outcome can be read.
class GameEntryTest : public GameWorld {};

TEST_F(GameEntryTest, TheJoinCarriesTheRoomAndThePlayer) {
  Open();
  // No answer has come yet, so this is the join exactly as first sent, with both round counters at
  // zero.
  const Json& body = socket.Last("JOIN_TABLE")->body;
  EXPECT_EQ(body["UserId"], "me");
  EXPECT_EQ(body["RoomId"], "T-7");
  EXPECT_EQ(body["PlayerName"], "Aarav Mehta");
  EXPECT_EQ(body["JoiningAmount"], 500000);
  EXPECT_EQ(body["RoundTotal"], 0);
  EXPECT_EQ(body["RoundWin"], 0);
}

TEST_F(GameEntryTest, LocalServerSeatThreeNumbersTheScreenSeatsOneToFourThenZero) {
  Enter(Snapshot(Three()));
  // The server seat is (screen seat + 1) mod 5 here, because server seat 3 is drawn in screen seat
  // 2: screen seat 3 gives 4, and screen seat 4 wraps round to 0.
  const std::int64_t expected[] = {1, 2, 3, 4, 0};
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(seat(c)->sitIndex, expected[c]) << "screen seat " << c;
  EXPECT_EQ(seat(2)->playerId, "me");
  EXPECT_EQ(seat(3)->playerId, "u4");
  EXPECT_EQ(seat(0)->playerId, "u1");
  // Screen seats 1 and 4 are server seats 2 and 0, which Three() leaves empty.
  EXPECT_FALSE(seat(1)->isActive());
  EXPECT_FALSE(seat(4)->isActive());
  EXPECT_TRUE(table->isJoinDone);
  // With a boot of 100 the limits are 128 and 1024 boots, hence 12800 and 102400.
  EXPECT_EQ(table->maxChaalText->text(), ExtentionMethods::ToShortAmount(12800));
  EXPECT_EQ(table->potLimitText->text(), ExtentionMethods::ToShortAmount(102400));
}

TEST_F(GameEntryTest, ALeaveDuringTheJoinComesAfterTheSnapshotAndTheQueuedJoins) {
  Open();
  // Rohan leaves before his own join is handled; Priya, in the snapshot, leaves too.
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "u0"}});
  // This join arrives after the same player's leave, and the two wait in separate lists, so their
  // order of arrival is lost. Replaying the joins before the leaves is what keeps u0 from staying
  // seated after having left.
  socket.Push("ON_PLAYER_JOIN_TABLE", Player("u0", 0, "Rohan Das", 9000));
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "u1"}});
  EXPECT_EQ(table->beforeJoinPlayer.size(), 1u);
  EXPECT_EQ(table->beforeLeavePlayer.size(), 2u);
  Answer(Snapshot(Three()));
  EXPECT_EQ(ByUser("u0"), nullptr);
  EXPECT_EQ(ByUser("u1"), nullptr);
  EXPECT_NE(ByUser("u4"), nullptr);
  // Three from the snapshot plus u0 from the queue, less u0 and u1, leaves the local player and
  // u4.
  EXPECT_EQ(table->totalActivePlayers(), 2u);
  EXPECT_TRUE(table->beforeJoinPlayer.empty());
  EXPECT_TRUE(table->beforeLeavePlayer.empty());
}

TEST_F(GameEntryTest, OnlyTheLatestStatusBeforeTheJoinIsKeptAndRetriedUntilTheJoinIsDone) {
  Open();
  socket.Push("ON_GAME_STATUS_CHANGE", Json{{"GameStatus", 1}});
  socket.Push("ON_GAME_STATUS_CHANGE",
              Json{{"GameStatus", 3}, {"DealUserId", "u4"}, {"DealSitIndex", 4}});
  world.Advance(1.6);  // three retries while the answer is still out
  EXPECT_FALSE(table->isJoinDone);
  Answer(Snapshot(Three()));
  // The answer doesn't apply the waiting status by itself; it lands with the next retry, which the
  // half second below reaches.
  EXPECT_EQ(GameManager::RoomGameStatus, 0);
  world.Advance(0.5);
  EXPECT_EQ(GameManager::RoomGameStatus, 3);
  EXPECT_EQ(GameManager::RoomDealUserId, "u4");
  EXPECT_FALSE(table->countdownRunning());  // the status-1 event was replaced
  EXPECT_TRUE(table->dealCoin->activeSelf());
}

TEST_F(GameEntryTest, TheSwitchEntryIsHiddenOnPrivateAndFamilyTables) {
  // The types that hide the button, 2, 3, 6 and 7, are those with the bit of value 2 set. The type
  // is written before Enter, because the button is read as the entry left it.
  const std::pair<std::int64_t, bool> cases[] = {{0, true}, {1, true}, {2, false}, {3, false},
                                                 {4, true}, {5, true}, {6, false}, {7, false}};
  for (const auto& [type, shown] : cases) {
    SCOPED_TRACE(type);
    GameManager::RoomType = type;
    Enter(Snapshot(Three()));
    EXPECT_EQ(table->switchTableBtn->activeSelf(), shown);
  }
}

TEST_F(GameEntryTest, ThirtyThousandMillisecondTurnsGiveATwentySixSecondRing) {
  Enter(Snapshot(Three()));
  // The ring is four seconds shorter than the 30 s turn.
  EXPECT_FLOAT_EQ(table->timer.total, 26);
}

TEST_F(GameEntryTest, JoiningWhileTheDealerChoosesLeavesWhatRemainsOfTwentySeconds) {
  // Timer in the snapshot is the time already used, so 20 - used remains: 19.5 gives 0.5. From 20
  // on there is no value at all, rather than zero or -5.
  const std::pair<double, std::optional<float>> cases[] = {
      {5, 15.0f}, {19.5, 0.5f}, {20, std::nullopt}, {25, std::nullopt}};
  for (const auto& [used, left] : cases) {
    SCOPED_TRACE(used);
    Json s = Snapshot(Three(), 3, 4);
    s["Timer"] = used;
    Enter(s);
    EXPECT_EQ(table->variationChoiceSeconds, left);
    EXPECT_EQ(GameManager::RoomDealUserId, "u4");
  }
}

TEST_F(GameEntryTest, ASnapshotMidRoundRebuildsStatusesPotAndTheTurnClock) {
  Json users = Three();
  // users[1] is u4, as the status read back from that player below shows.
  users[1]["PlayerStatus"] = 3;
  users[1]["PlayerLastAmount"] = 200;
  Json s = Snapshot(users, 2, 4);
  s["PotAmount"] = 700;
  s["Timer"] = 6;
  Enter(s);
  EXPECT_EQ(GameManager::RoomPotAmount, 700);
  EXPECT_EQ(pot->potText->text(), "700");
  EXPECT_EQ(table->currentTrunPlayer(), ByUser("u4"));
  EXPECT_TRUE(ByUser("u4")->PlayerTimer->activeSelf());
  EXPECT_EQ(ByUser("u4")->playerStatus, 3);
  // Chips as the server counts them, the boot not taken twice.
  EXPECT_EQ(mine()->playerChips, 50000);
  EXPECT_EQ(GameManager::CurrentCurrency(), 50000);
  // Timer counts time used, so a ring of 26 s resumes at 20 instead of starting full.
  EXPECT_FLOAT_EQ(table->timer.current, 26 - 6);
  EXPECT_TRUE(table->dealCoin->activeSelf());
}

TEST_F(GameEntryTest, JoinAnswers) {
  struct Case {
    std::int64_t code;
    // Goes into goToInvitation before the join and decides whether a 405 asks for another table or
    // sends the player to the lobby.
    bool invited;
    // When false, the snapshot holds u4 alone, so even a 200 fails because the local player has no
    // seat in it.
    bool localSeated;
    bool asksForATable;
    std::string toast;
  };
  const Case cases[] = {
      {405, false, true, true, ""},
      {405, true, true, false, "Table is full"},
      {500, false, true, false, "Table is full"},
      {200, false, false, false, "Something went wrong! Please Try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    GameManager::goToInvitation = c.invited;
    // The toast and the request count outlive a pass of this loop, so the one is cleared and the
    // other measured as a difference. Otherwise an earlier case could satisfy a later one.
    gf->lastToast.clear();
    const int requests = socket.Count("REQUEST_TABLE");
    Open();
    Json users = c.localSeated ? Three() : Json::array({Player("u4", 4, "Kabir Rao", 40000)});
    Answer(Snapshot(users), c.code, "Table is full");
    EXPECT_EQ(socket.Count("REQUEST_TABLE") - requests, c.asksForATable ? 1 : 0);
    EXPECT_EQ(gf->lastToast.find(c.toast) != std::string::npos, true) << gf->lastToast;
    // A 405 without an invitation looks for another table silently, so the lobby checks further
    // down don't apply to it.
    if (c.asksForATable) {
      EXPECT_TRUE(c.toast.empty() && gf->lastToast.empty());
      continue;
    }
    // The second case joins with the flag set, so this shows a refused join clearing it. Left set,
    // it would keep a later 405 from asking for a table.
    EXPECT_FALSE(GameManager::goToInvitation);
    world.Advance(1.5);
    EXPECT_EQ(Scene(), "HomeScene");
  }
}

TEST_F(GameEntryTest, PlayersComeAndGoAndTheDealerTakesTheCoinAlong) {
  Enter(Snapshot(Three(), 2, 4));
  socket.Push("ON_PLAYER_JOIN_TABLE", Player("u0", 0, "Rohan Das", 9000));
  EXPECT_EQ(seat(4)->playerId, "u0");
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "nobody"}});
  // An unknown id must remove nobody: the three from the snapshot and u0 still make four.
  EXPECT_EQ(table->totalActivePlayers(), 4u);
  EXPECT_TRUE(table->dealCoin->activeSelf());
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "u0"}});
  // u0 isn't the dealer, so the coin stays; it goes below with u4, who is.
  EXPECT_TRUE(table->dealCoin->activeSelf());
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "u4"}});
  EXPECT_FALSE(table->dealCoin->activeSelf());
  EXPECT_EQ(table->totalActivePlayers(), 2u);
}

TEST_F(GameEntryTest, TheBackButtonDuringOnesOwnTurnOnlyToastsUntilThePlayerPacks) {
  Enter(Snapshot(Three(), 2, 3));
  ASSERT_EQ(table->currentTrunPlayer(), mine());
  table->backBtn->Click();
  EXPECT_NE(gf->lastToast.find("Please wait for your turn end!"), std::string::npos);
  EXPECT_FALSE(table->backMenuPopup->isOpen);
  // The status is set on the player directly and no turn event follows, so packing by itself is
  // enough to free the menu.
  mine()->SetPlayerStatus(PlayerStatus::Packed, 0, false);
  table->backBtn->Click();
  EXPECT_TRUE(table->backMenuPopup->isOpen);
  world.Advance(0.5);
  table->menuCloseBtn->Click();
  world.Advance(0.5);
  EXPECT_FALSE(table->backMenuPopup->isOpen);
}

TEST_F(GameEntryTest, AnotherPlayersTurnLeavesTheMenuOpenToThePlayer) {
  Enter(Snapshot(Three(), 2, 4));
  table->backBtn->Click();
  EXPECT_TRUE(table->backMenuPopup->isOpen);
  // Choosing the variation as the dealer keeps the player at the table.
  GameManager::RoomGameStatus = 3;
  GameManager::RoomDealUserId = "me";
  EXPECT_FALSE(table->canLeaveGame());
}

TEST_F(GameEntryTest, BackToTheLobbySendsTheLocalSeatAndLeavesAfterASecond) {
  Enter(Snapshot(Three(), 2, 4));
  table->backBtn->Click();
  table->lobbyBtn->Click();
  // The clock hasn't moved since the click, so the request goes out at once and doesn't wait for
  // the scene change.
  const auto* leave = socket.Last("LEAVE_TABLE");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->body["UserId"], "me");
  EXPECT_EQ(leave->body["RoomId"], "T-7");
  // This is the server's seat number, not screen seat 2.
  EXPECT_EQ(leave->body["SitIndex"], 3);
  EXPECT_EQ(leave->body["Status"], 1);
  // Nothing of the table listens any more.
  Turn("me", 3);
  EXPECT_NE(table->currentTrunPlayer(), mine());
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "GameScene");
  world.Advance(1.5);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(GameEntryTest, TheServerSendsThePlayerToTheLobbyWithItsMessage) {
  Enter(Snapshot(Three()));
  socket.Push("ON_SEND_PLAYER_TO_LOBBY", Json{{"Message", "Idle too long"}});
  EXPECT_NE(gf->lastToast.find("Idle too long"), std::string::npos);
  // Even when the server sends the player away, the client still announces its own leave, once.
  EXPECT_EQ(socket.Count("LEAVE_TABLE"), 1);
  world.Advance(2);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(GameEntryTest, SwitchingTablesWithoutChipsForTheBootGoesToTheLobby) {
  Enter(Snapshot(Three()));
  GameManager::Silver = 1000;  // below 128 boots of 100, and below the playable boot
  GameManager::bootAmountList = {100, 500};
  table->backBtn->Click();
  table->switchBtn->Click();
  // The leave goes out on the click even though the switch will be refused, so the player can't
  // stay at the old table and has to end in the lobby.
  EXPECT_EQ(socket.Count("LEAVE_TABLE"), 1);
  world.Advance(2.1);
  EXPECT_NE(gf->lastToast.find("You don't have sufficient chips. Please buy chips."),
            std::string::npos);
  EXPECT_EQ(socket.Count("SWITCH_TABLE"), 0);
  world.Advance(1.5);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(GameEntryTest, SwitchingTablesAsksForAnotherAndJoinsIt) {
  Enter(Snapshot(Three()));
  table->backBtn->Click();
  table->switchBtn->Click();
  world.Advance(1.1);
  // The switch runs in stages on the clock: at 1.1 s the player's info has been asked for but no
  // table yet, and by 3.2 s the table request is out.
  EXPECT_EQ(socket.Count("GET_PLAYER_INFO"), 1);
  EXPECT_EQ(socket.Count("SWITCH_TABLE"), 0);
  world.Advance(2.1);
  const auto* ask = socket.Last("SWITCH_TABLE");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->body["LastRoomId"], "T-7");
  EXPECT_EQ(ask->body["BootAmount"], 100);
  ASSERT_TRUE(socket.Answer("SWITCH_TABLE", Json{{"RoomId", "T-8"}}));
  world.Advance(0.5);
  EXPECT_EQ(GameManager::RoomId, "T-8");
  // The answer to the switch leads on without another click: the new room is stored, a table scene
  // exists, and the latest join carries T-8.
  ASSERT_NE(GameScene::intance, nullptr);
  EXPECT_EQ(socket.Last("JOIN_TABLE")->body["RoomId"], "T-8");
}

}  // namespace
}  // namespace kalvora::testing
