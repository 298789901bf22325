/*
 * Drives the application controller without a server: a fake socket takes its messages, a lambda
 * stands in for its network probe, and the test world moves the clock. A typical test raises a
 * socket event or answers a sent request, advances time past the controller's delay, then reads
 * GameManager, the active scene and the controller's views. GameManager, the preferences, the time
 * scale and GeneralFunction::intance are static state shared between tests, so each one has to
 * start from a reset. The delays are bracketed by steps just short of them and just past them,
 * which makes the exact numbers passed to Advance matter. The last test needs none of this and
 * feeds route tables to Reachability directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "account/AvatarScene.h"
#include "core/ConnectionIndicator.h"
#include "core/CoreSignals.h"
#include "core/DeviceServices.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "lobby/HomeScene.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/Requests.h"
#include "support/FakeSocket.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::FakeSocket;
using protocol::Json;

namespace {

// Members are destroyed in reverse order of declaration, so invitationSlot goes before the vector
// its callback fills, and the socket goes before the world. Keep new members in an order that
// respects this.
class GeneralFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store goes in before the reset, so that whatever the reset reads or writes of the
    // preferences lands in this test's memory store.
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    SceneFile::Install(world.engine());
    // Boot comes last because it needs SceneFile installed to load the prefab. If one of its
    // assertions fails, gtest skips the test body, so the tests use gf without checking it for
    // null.
    Boot();
  }
  void TearDown() override {
    // The override is static and would otherwise carry over from the indicator test into later
    // ones. gtest calls TearDown before it destroys the members, so the preference pointer is
    // cleared while the store still exists.
    Reachability::Override(nullptr);
    platform::SetPreferences(nullptr);
  }
  // The controller as the first scene creates it, with the fake socket.
  void Boot() {
    auto prefab = LoadPrefab("GeneralFunction");
    ASSERT_TRUE(prefab);
    root = Instantiate(world.engine(), prefab, nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    indicator = root->GetComponent<ConnectionIndicator>();
    // Both components get the fake before any StartSocket, so the handlers are registered on the
    // object the tests raise events on.
    gf->socketIo = &socket;
    indicator->socket = &socket;
    // The probe answers before it returns, and reads probeOk at that moment, so a test that flips
    // probeOk changes the result from the next probe on.
    gf->networkCheck = [this](auto done) {
      ++probes;
      done(probeOk, probeOk ? "" : "Cannot connect to destination host");
    };
    invitationSlot = CoreSignals::invitationReceived.Connect(
        [this](const protocol::Invitation& inv, bool fromLink) {
          invitations.push_back({inv, fromLink});
        });
  }
  // Fills in the stored profile and sends nothing. The login message goes out later, when the
  // socket connects.
  void SignIn(const std::string& id = "1001") {
    GameManager::UserId = id;
    GameManager::PlayerName = "Asha";
    GameManager::isLogin = true;
    GameManager::LoginType = 0;
  }
  // Connects, waits out the 1-second login delay, answers the login.
  void ConnectAndLogin(const Json& content, int status = 200) {
    socket.RaiseConnect();
    world.Advance(1.1);
    // A failed assertion returns from this helper alone. The calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(socket.Answer(
        "PLAYER_LOGIN", Json{{"StatusCode", status}, {"Message", "m"}, {"Content", content}}));
  }
  // For a signed-in player the lobby has started the socket by the time this returns, so such
  // tests do not call StartSocket themselves.
  void GoToLobby() {
    world.LoadScene("HomeScene");
    world.Frames(1);
  }
  // Key down and key up both come before the single frame, so each call is one complete press and
  // the key is not still held when the next call comes.
  void PressBack() {
    InputSystem::Of(world.engine()).KeyDown(Key::Escape);
    InputSystem::Of(world.engine()).KeyUp(Key::Escape);
    world.Frames(1);
  }
  std::string Scene() { return world.engine().scenes().activeSceneName(); }

  platform::MemoryPreferenceStore store;
  TestWorld world;
  FakeSocket socket;
  GameObject* root = nullptr;
  GeneralFunction* gf = nullptr;
  ConnectionIndicator* indicator = nullptr;
  int probes = 0;
  bool probeOk = true;
  std::vector<std::pair<protocol::Invitation, bool>> invitations;
  Subscription invitationSlot;
};

TEST_F(GeneralFunctionTest, OneControllerSurvivesSceneChangesAndASecondGoes) {
  EXPECT_EQ(GeneralFunction::intance, gf);
  auto prefab = LoadPrefab("GeneralFunction");
  // This copy is made while the first controller is alive, and must not take over the static
  // pointer.
  Instantiate(world.engine(), prefab, nullptr);
  EXPECT_EQ(GeneralFunction::intance, gf);
  world.LoadScene("HomeScene");
  world.LoadScene("GameScene");
  EXPECT_EQ(GeneralFunction::intance, gf);
  // An equal pointer would not show that the object is still alive after two scene loads, so the
  // object is asked as well.
  EXPECT_FALSE(gf->destroyed());
  EXPECT_TRUE(ScreenSettings::keepAwake);
  EXPECT_FALSE(ScreenSettings::multiTouch);
}

// Not built on the fixture, because the old version number has to be in the store before the
// controller exists, and the fixture creates one in SetUp. With version 3 the user id falls back
// to "-1" and the login is gone; with version 4 "77" and the login stay. Both runs end with 4
// stored.
TEST(GeneralFunctionStartTest, AStoredDataVersionOf3WipesEveryPreference) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    platform::MemoryPreferenceStore store;
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    store.SetInt("DeleteAllLocalDataVerstion", version);
    GameManager::UserId = "77";
    GameManager::isLogin = true;
    TestWorld world;
    // A pointer left by an earlier test would make this controller count as a second one.
    GeneralFunction::intance = nullptr;
    auto* go = Instantiate(world.engine(), LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(store.GetInt("DeleteAllLocalDataVerstion", 0), 4);
    EXPECT_EQ(GameManager::UserId.get(), version == 3 ? "-1" : "77");
    EXPECT_EQ(static_cast<bool>(GameManager::isLogin), version != 3);
    world.engine().DestroyImmediate(go);
    platform::SetPreferences(nullptr);
  }
}

TEST_F(GeneralFunctionTest, ConnectLogsInAfterOneSecondWithTheStoredUser) {
  SignIn();
  GameManager::DeviceToken = "tok";
  gf->StartSocket();
  EXPECT_EQ(socket.connects, 1);
  socket.RaiseConnect();
  EXPECT_TRUE(gf->loadingView1->activeSelf());
  // 0.9 s is short of the one-second delay and the next 0.2 s passes it, so the pair fails if the
  // login comes either too early or too late.
  world.Advance(0.9);
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 0);
  world.Advance(0.2);
  ASSERT_EQ(socket.Count("PLAYER_LOGIN"), 1);
  // The reference points into the fake's record of the message, so it is read before the next
  // login is sent.
  const Json& body = socket.Last("PLAYER_LOGIN")->body;
  EXPECT_EQ(body["UserId"], "1001");
  EXPECT_EQ(body["Name"], "Asha");
  EXPECT_EQ(body["DeviceId"], "tok");
  // Every reconnection logs in again.
  socket.RaiseDisconnect();
  socket.RaiseConnect();
  world.Advance(1.1);
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 2);
}

TEST_F(GeneralFunctionTest, Login200StoresBalancesAndRoutesToTheLobby) {
  SignIn();
  gf->StartSocket();
  ConnectAndLogin(Json{{"Gold", 5000},
                       {"Silver", 123456789012},
                       {"Diamonds", 7},
                       {"SpinPrice", 9},
                       {"SpinResult", 4},
                       {"SpinCount", 2},
                       {"SpinDayIndex", 3}});
  EXPECT_EQ(GameManager::Gold.get(), 5000);
  // This amount does not fit in 32 bits, whose signed limit is 2147483647, so it fails if any step
  // from the JSON to the stored balance narrows it.
  EXPECT_EQ(GameManager::Silver.get(), 123456789012);
  EXPECT_EQ(GameManager::Diamonds.get(), 7);
  EXPECT_EQ(GameManager::SpinResult, 4);
  EXPECT_EQ(GameManager::SpinDayIndex, 3);
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "HomeScene");
  ASSERT_NE(HomeScene::intance, nullptr);
}

TEST_F(GeneralFunctionTest, LoginInTheLobbyRefreshesItAndPicksThePopup) {
  SignIn();
  GoToLobby();  // the lobby starts the socket
  EXPECT_EQ(socket.connects, 1);
  // The lobby may already have refreshed itself while opening, so the test counts from here
  // instead of from zero.
  int before = HomeScene::intance->updateGuiCount;
  ConnectAndLogin(Json{{"Silver", 10}, {"AdRewardDetail", Json{{"x", 1}}}});
  EXPECT_EQ(Scene(), "HomeScene");
  EXPECT_EQ(HomeScene::intance->updateGuiCount, before + 1);
  EXPECT_EQ(HomeScene::intance->rewardAdsPopupCount, 1);
  EXPECT_TRUE(GameManager::isAdsShowFirstTime);
  EXPECT_EQ(GameManager::rewardAdsData["x"], 1);
  EXPECT_FALSE(gf->loadingView1->activeSelf());
  // The next login of the run shows the rating prompt instead; a daily bonus neither.
  ConnectAndLogin(Json{{"Silver", 10}});
  EXPECT_EQ(HomeScene::intance->ratingPromptCount, 1);
  // With a DailyBonus neither popup opens, so both counters keep the values of the two logins
  // before.
  ConnectAndLogin(Json{{"Silver", 10}, {"DailyBonus", 100}});
  EXPECT_EQ(HomeScene::intance->ratingPromptCount, 1);
  EXPECT_EQ(HomeScene::intance->rewardAdsPopupCount, 1);
}

TEST_F(GeneralFunctionTest, ALoginWithRoomIdGoesToTheTableEvenFromTheLobby) {
  SignIn();
  GoToLobby();
  const int refreshes = HomeScene::intance->updateGuiCount;
  ConnectAndLogin(Json{{"RoomId", "R-9"}, {"Silver", 10}});
  // The lobby on its way out neither refreshes nor opens a popup.
  EXPECT_EQ(HomeScene::intance->updateGuiCount, refreshes);
  EXPECT_EQ(HomeScene::intance->rewardAdsPopupCount + HomeScene::intance->ratingPromptCount, 0);
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "GameScene");
  EXPECT_EQ(GameManager::RoomId, "R-9");
}

TEST_F(GeneralFunctionTest, Login405ShowsMaintenanceAndOtherCodesSignOut) {
  SignIn();
  gf->StartSocket();
  socket.RaiseConnect();
  world.Advance(1.1);
  socket.Answer("PLAYER_LOGIN", Json{{"StatusCode", 405}, {"Message", "Back at 5 PM"}});
  EXPECT_TRUE(gf->maintenanceView->activeSelf());
  EXPECT_EQ(gf->maintenanceText->text(), "Back at 5 PM");
  // Maintenance is a temporary state: the player stays signed in and no scene is loaded, so a
  // later connect can simply log in again, as the next step does.
  EXPECT_TRUE(GameManager::isLogin);
  EXPECT_EQ(Scene(), "");

  socket.RaiseConnect();
  world.Advance(1.1);
  socket.Answer("PLAYER_LOGIN", Json{{"StatusCode", 401}, {"Message", "Account blocked"}});
  EXPECT_FALSE(GameManager::isLogin);
  EXPECT_EQ(Scene(), "Login");
  // The toast text ends in a space that the server's message does not have, and comparisons with
  // lastToast must include it.
  EXPECT_EQ(gf->lastToast, "Account blocked ");
  world.Advance(0.3);
  EXPECT_NEAR(gf->toastView->alpha, 1, 1e-6);
  // With the 0.3 s already passed this makes 7.65 s, just past the 0.3 s fade-in, 7 s of display
  // and 0.3 s fade-out, 7.6 s together.
  world.Advance(7.35);  // shown for 7 s, then a 0.3 s fade
  EXPECT_NEAR(gf->toastView->alpha, 0, 1e-6);
}

TEST_F(GeneralFunctionTest, AMalformedLoginAnswerTakesNothingAndKeepsTheLogin) {
  // Success codes around content of the wrong shape: nothing of it is true,
  // so neither the balances nor the stored login nor the scene change.
  const Json answers[] = {
      Json{{"StatusCode", 200}, {"Content", Json::array({1, 2})}},
      Json{{"StatusCode", 200}, {"Content", "rich"}},
      Json{{"StatusCode", 200}},
      Json{{"StatusCode", 200}, {"Content", Json{{"RoomId", 42}, {"Silver", 1}}}},
  };
  SignIn();
  gf->StartSocket();
  for (const Json& answer : answers) {
    SCOPED_TRACE(protocol::DumpJson(answer));
    GameManager::Silver = 5000;
    socket.RaiseConnect();
    world.Advance(1.1);
    ASSERT_TRUE(socket.Answer("PLAYER_LOGIN", answer));
    world.Advance(0.5);
    // In the last case Silver is well formed by itself, but the numeric RoomId spoils the whole
    // content, so 5000 must not become 1. Taking the fields one by one as they parse would break
    // this.
    EXPECT_EQ(GameManager::Silver.get(), 5000);
    EXPECT_TRUE(GameManager::isLogin);
    EXPECT_EQ(Scene(), "");
    EXPECT_EQ(GameManager::RoomId, "");
  }
}

TEST_F(GeneralFunctionTest, AnUnreadableBalancePushChangesNoBalance) {
  SignIn();
  GoToLobby();
  GameManager::Gold = 10;
  const int before = HomeScene::intance->updateGuiCount;
  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json::array({1, 2, 3}));
  // Raise hands over the event argument as it is, so the unreadable Data reaches the controller's
  // own decoding. The push before it carries a list where an object is expected.
  socket.Raise("ON_UPDATE_PLAYER_CHIPS", Json{{"Data", "not a cipher text"}});
  EXPECT_EQ(GameManager::Gold.get(), 10);
  EXPECT_EQ(HomeScene::intance->updateGuiCount, before);
}

TEST_F(GeneralFunctionTest, TheBackKeyReachesTheTableAndTheProfileEditorThroughSignals) {
  SignIn();
  world.LoadScene("GameScene");
  world.Frames(1);
  GameScene* table = GameScene::intance;
  ASSERT_NE(table, nullptr);
  PlayerController* mine = table->myPlayer();
  PlayerController* other = table->players[3];
  mine->playerId = "1001";
  mine->SetIsActive(true);
  other->playerId = "2002";
  other->sitIndex = 1;
  other->SetIsActive(true);
  GameManager::RoomCurrentPlayerUserId = "1001";
  PressBack();
  EXPECT_TRUE(table->backMenuPopup->isOpen);
  world.Advance(0.5);
  GameManager::RoomCurrentPlayerUserId = "2002";  // not the local player's turn: no menu
  PressBack();
  // The menu is still open from the first press. A press during another player's turn is ignored,
  // so it does not close the menu either; the next press, on the player's own turn, does.
  EXPECT_TRUE(table->backMenuPopup->isOpen);
  GameManager::RoomCurrentPlayerUserId = "1001";
  PressBack();
  EXPECT_FALSE(table->backMenuPopup->isOpen);
}

TEST_F(GeneralFunctionTest, PlayerInfoRefreshTableRequestAndBalancePushes) {
  SignIn();
  GoToLobby();
  socket.RaiseConnect();
  gf->UpdateUserDetail();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(socket.Last("GET_PLAYER_INFO")->body, (Json{{"UserId", "1001"}}));
  int before = HomeScene::intance->updateGuiCount;
  socket.Answer(
      "GET_PLAYER_INFO",
      Json{{"StatusCode", 200}, {"Content", Json{{"Silver", 300}, {"Gold", 4}, {"IsAd", 0}}}});
  EXPECT_EQ(GameManager::Silver.get(), 300);
  EXPECT_FALSE(GameManager::removeAds);
  EXPECT_EQ(HomeScene::intance->updateGuiCount, before + 1);

  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json{{"Gold", 1}, {"Silver", 2}, {"Diamonds", 3}});
  EXPECT_EQ(GameManager::Silver.get(), 2);
  EXPECT_EQ(HomeScene::intance->updateGuiCount, before + 2);

  GameManager::RoomType = 1;
  GameManager::RoomBootAmount = 500;
  GameManager::CurrencyType = 1;
  // The request takes no arguments: room type, boot amount and currency come from GameManager, so
  // they have to be set before the call.
  gf->EmitRequestGame();
  const Json& req = socket.Last("REQUEST_TABLE")->body;
  EXPECT_EQ(req["RoomType"], 1);
  EXPECT_EQ(req["BootAmount"], 500);
  EXPECT_EQ(req["CurrencyType"], 1);
  // Here RoomId stands beside StatusCode, while the login answer carries it inside Content.
  socket.Answer("REQUEST_TABLE", Json{{"StatusCode", 200}, {"RoomId", "T-1"}});
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "GameScene");
  EXPECT_EQ(GameManager::RoomId, "T-1");

  // At a table the push sets the local seat's chips in the table currency.
  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json{{"Gold", 900}, {"Silver", 2}, {"Diamonds", 3}});
  ASSERT_NE(GameScene::intance, nullptr);
  // CurrencyType is still 1 from the table request, which selects Gold: the seat shows 900, not
  // the 2 of Silver.
  EXPECT_EQ(GameScene::intance->myPlayer()->playerChips, 900);
}

TEST_F(GeneralFunctionTest, ForcedLogoutResetsTheProfileAndGoesToLogin) {
  SignIn();
  GameManager::SocialId = "GOOGLE_5";
  GameManager::Diamonds = 50;
  GameManager::Silver = 70;
  GameManager::AvatarIndex = 3;
  bool googleSignOut = false;
  // The callback receives one flag for each sign-in service. For a social id beginning with
  // GOOGLE_ just the second may be true.
  gf->socialSignOut = [&](bool fb, bool google) { googleSignOut = google && !fb; };
  GoToLobby();
  socket.Push("ON_UNAUTHORIZED_LOGIN", Json{{"Message", "Signed in elsewhere"}});
  EXPECT_FALSE(GameManager::isLogin);
  EXPECT_TRUE(googleSignOut);
  EXPECT_EQ(GameManager::SocialId.get(), "-1");
  EXPECT_EQ(GameManager::PlayerName.get(), "");
  EXPECT_EQ(GameManager::Diamonds.get(), 0);
  EXPECT_EQ(GameManager::Silver.get(), 70);  // other balances stay
  EXPECT_EQ(GameManager::UserId.get(), "1001");
  EXPECT_EQ(GameManager::AvatarIndex, 0);
  EXPECT_EQ(gf->lastToast, "Signed in elsewhere ");
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "Login");
}

TEST_F(GeneralFunctionTest, InvitationPushesAndLinks) {
  SignIn("1001");
  GoToLobby();
  // The unknown Extra field must not make the invitation unusable.
  socket.Push("ON_INVITE_FRIEND", Json{{"RoomId", "R1"},
                                       {"RoomType", 2},
                                       {"UserId", "2002"},
                                       {"PlayerName", "Ravi"},
                                       {"Extra", 1}});
  ASSERT_EQ(invitations.size(), 1u);
  EXPECT_FALSE(invitations[0].second);
  EXPECT_EQ(invitations[0].first.PlayerName, "Ravi");
  EXPECT_EQ(invitations[0].first.RoomId, "R1");
  EXPECT_EQ(invitations[0].first.RoomType, 2);
  EXPECT_EQ(invitations[0].first.UserId, "2002");

  auto link = [](const Json& payload) {
    std::string b64 = protocol::SecureEncryptor::JsonObjectToBase64(payload);
    // Base64 padding is escaped for use in a link, so "QQ==" becomes "QQ%3D%3D". The replacement
    // contains no equals sign, so searching from the start each time still ends.
    for (size_t p; (p = b64.find('=')) != std::string::npos;) b64.replace(p, 1, "%3D");
    return GameManager::inviteURL() + b64;
  };
  // The player's own link: the code is kept, no invitation is added.
  gf->OnDynamicLink(link(Json{{"UserId", "1001"}, {"InviteCode", "ABC1"}, {"RoomId", "R2"}}));
  world.Advance(3);
  EXPECT_EQ(GameManager::FriendInviteCode.get(), "ABC1");
  EXPECT_EQ(invitations.size(), 1u);
  // Someone else's: handed over 2 seconds later, from a link.
  gf->OnDynamicLink(link(Json{{"UserId", "3003"}, {"InviteCode", "XYZ"}, {"RoomId", "R3"}}));
  world.Advance(1.9);
  EXPECT_EQ(invitations.size(), 1u);
  world.Advance(0.2);
  ASSERT_EQ(invitations.size(), 2u);
  EXPECT_TRUE(invitations[1].second);
  EXPECT_EQ(invitations[1].first.RoomId, "R3");
  // Not an invitation link at all: nothing.
  gf->OnDynamicLink("https://elsewhere.example/x");
  world.Advance(3);
  EXPECT_EQ(invitations.size(), 2u);
}

TEST_F(GeneralFunctionTest, BackKeyInTheLobbyAsksThenQuits) {
  GoToLobby();
  PressBack();
  EXPECT_EQ(gf->lastToast, "Press again to exit game ");
  world.Advance(1.2);
  // Cleared so that the next comparison can be met by a new hint and not by the old text.
  gf->lastToast.clear();
  PressBack();  // after 1.2 s: the hint again
  EXPECT_EQ(gf->lastToast, "Press again to exit game ");
  EXPECT_FALSE(gf->quitRequested);
  // 0.5 s after the second hint is still inside the window, so this press quits, whereas the gap
  // of 1.2 s before had started the count anew.
  world.Advance(0.5);
  PressBack();
  EXPECT_TRUE(gf->quitRequested);
}

TEST_F(GeneralFunctionTest, BackKeyInAvatarGoesBackAndNeverQuits) {
  world.LoadScene("Avatar");
  world.Frames(1);
  PressBack();
  EXPECT_EQ(gf->lastToast, "Press again to go back ");
  ASSERT_NE(AvatarScene::intance, nullptr);
  world.Advance(0.5);
  EXPECT_EQ(Scene(), "Avatar");
  // In this scene the second press closes the editor, where in the lobby it would have ended the
  // game.
  PressBack();
  EXPECT_FALSE(gf->quitRequested);
  // The editor closes: opened from the lobby, it goes back there.
  world.Advance(1);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(GeneralFunctionTest, ReturnAfter25SecondsFastForwardsAfter31LogsInAgain) {
  SignIn();
  GoToLobby();
  socket.RaiseConnect();
  world.Advance(1.1);
  int logins = socket.Count("PLAYER_LOGIN");

  world.engine().SetApplicationPause(true);
  ASSERT_EQ(socket.Count("UPDATE_PLAYER_STATUS"), 1);
  EXPECT_EQ(socket.Last("UPDATE_PLAYER_STATUS")->body["Status"], 2);
  // Time passes here while the application is paused, and 25 s stays below the limit beyond which
  // the controller logs in again.
  world.Sleep(25);
  world.engine().SetApplicationPause(false);
  EXPECT_EQ(socket.Last("UPDATE_PLAYER_STATUS")->body["Status"], 1);
  EXPECT_TRUE(gf->loadingView1->activeSelf());
  double t0 = world.engine().time().time;
  world.Advance(0.1);
  EXPECT_DOUBLE_EQ(Time::timeScale(), 10);
  // 25 s of scaled time at 10x, then 2.5 s of real time.
  world.Advance(2.4);
  EXPECT_DOUBLE_EQ(Time::timeScale(), 10);
  // Real time since the return is now 0.1 + 2.4 + 2.6 = 5.1 s. The fast-forward takes 25 / 10 =
  // 2.5 s and the wait after it another 2.5 s, so the normal scale is back after 5 s; the check at
  // 2.5 s still sees 10.
  world.Advance(2.6);
  EXPECT_DOUBLE_EQ(Time::timeScale(), 1);
  EXPECT_GE(world.engine().time().time - t0, 25);
  EXPECT_FALSE(gf->loadingView1->activeSelf());
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), logins);

  world.engine().SetApplicationPause(true);
  world.Sleep(31);
  world.engine().SetApplicationPause(false);
  // No time has been advanced since the return, so this login goes out at once, without the
  // one-second delay that follows a connect.
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), logins + 1);
  EXPECT_TRUE(gf->loadingView1->activeSelf());
  EXPECT_DOUBLE_EQ(Time::timeScale(), 1);
}

TEST_F(GeneralFunctionTest, ADeadLinkIsClosedOnPauseAndReturn) {
  gf->StartSocket();
  int speechStops = 0;
  gf->stopSpeech = [&] { ++speechStops; };
  // The socket was started but no connect was raised, so there is no live link to send a status
  // on. Pause and return each close it, which gives two closes, while speech is stopped once.
  world.engine().SetApplicationPause(true);
  world.engine().SetApplicationPause(false);
  EXPECT_EQ(socket.linkCloses, 2);
  EXPECT_EQ(speechStops, 1);
  EXPECT_EQ(socket.Count("UPDATE_PLAYER_STATUS"), 0);
}

// Two rhythms run side by side: the marker and the audio pause follow the flag within half a
// second, and a probe runs every 5 s. The steps add up on one clock, so changing one of them
// shifts every later check.
TEST_F(GeneralFunctionTest, NetworkWatchShowsTheMarkerAndProbesEveryFiveSeconds) {
  gf->StartSocket();
  auto& runtime = UiRuntime::Of(world.engine());
  world.Advance(0.6);
  EXPECT_FALSE(gf->networkError->activeSelf());
  GameManager::socketError = true;
  world.Advance(0.5);
  EXPECT_TRUE(gf->networkError->activeSelf());
  EXPECT_TRUE(runtime.audioPaused);
  GameManager::socketError = false;
  world.Advance(0.5);
  EXPECT_FALSE(gf->networkError->activeSelf());
  EXPECT_FALSE(runtime.audioPaused);
  // Probes ran at 5 s only when the flag was clear.
  int before = probes;
  // The clock goes from 1.6 s to 6.6 s and passes the probe due at 5 s.
  world.Advance(5);
  EXPECT_EQ(probes, before + 1);
  probeOk = false;
  world.Advance(3.5);  // the probe at 10 s fails
  EXPECT_TRUE(GameManager::socketError);
  EXPECT_EQ(socket.linkCloses, 0);
  // The clock moves from 10.1 s to 11.1 s. The failed probe raised the flag at once, but the link
  // is closed a little later, within this second.
  world.Advance(1);
  EXPECT_EQ(socket.linkCloses, 1);
  world.Advance(0.5);  // the watch's next pass
  EXPECT_TRUE(gf->networkError->activeSelf());
  // A "connect" clears the flag; StopSocket ends the watch.
  socket.RaiseConnect();
  EXPECT_FALSE(GameManager::socketError);
  gf->StopSocket();
  EXPECT_EQ(socket.handlerCount("connect"), 0u);
  int probesNow = probes;
  // 12 s would have room for two more probes, and the connect has cleared the flag that would hold
  // them back, so an unchanged count means the watch has ended.
  world.Advance(12);
  EXPECT_EQ(probes, probesNow);
}

TEST_F(GeneralFunctionTest, TheSocketErrorHandlerOnlyRaisesTheFlag) {
  gf->StartSocket();
  socket.Raise("error", nullptr);
  EXPECT_TRUE(GameManager::socketError);
}

TEST_F(GeneralFunctionTest, ConfirmDialogRunsTheChosenActionAfterClosing) {
  int yes = 0, no = 0;
  gf->ShowConfirmDialoag(
      "Leave the table?", [&] { ++yes; }, nullptr, "Leave", "Stay");
  EXPECT_TRUE(gf->confirmDialog->activeSelf());
  EXPECT_EQ(gf->CDMessageLbl->text(), "Leave the table?");
  EXPECT_EQ(gf->CDNoLbl->text(), "Stay");
  // No action was given for this button, so the click just closes the dialog.
  gf->CDNoBtn->Click();
  EXPECT_FALSE(gf->confirmDialog->activeSelf());
  EXPECT_EQ(yes + no, 0);
  gf->ShowConfirmDialoag(
      "Again?", [&] { ++yes; }, [&] { ++no; }, "Yes", "No");
  // The second dialog replaces the actions of the first, so yes reaches exactly 1.
  gf->CDYesBtn->Click();
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
}

TEST_F(GeneralFunctionTest, ToastWrapsAtOneHundredColumnsAndFadesOnRealTime) {
  // Ten words of 5 letters and twenty of 6, each with a space, give 60 + 140 = 200 characters, 199
  // without the last space. That cannot fit in one line of 100 columns.
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  words.pop_back();
  Time::SetTimeScale(0);  // the toast keeps real time
  gf->showToast(words, 2);
  EXPECT_NE(gf->toastText->text().find('\n'), std::string::npos);
  world.Advance(0.3);
  EXPECT_NEAR(gf->toastView->alpha, 1, 1e-6);
  world.Advance(2.0);
  EXPECT_NEAR(gf->toastView->alpha, 1, 1e-6);
  // 2.65 s in all, past the 0.3 s fade-in, 2 s of display and 0.3 s fade-out. The check before it,
  // at 2.3 s, falls right where the fade-out begins.
  world.Advance(0.35);
  EXPECT_NEAR(gf->toastView->alpha, 0, 1e-6);
  // The time scale is static, so a 0 left here would freeze scaled time in later tests.
  Time::SetTimeScale(1);
}

struct IndicatorCase {
  double ping;
  NetworkReachability reach;
  std::string label;
  bool mobile;
  int bar;  // index in the list, best first
};

// The bar follows from t, the ping mapped from 100-400 ms onto 0-1 and clamped: index = ceil(3t).
// 5 ms gives t 0 and bar 0, and 900 ms is clamped to t 1 and bar 3. The label pads the ping to two
// digits, hence "05ms".
TEST_F(GeneralFunctionTest, ConnectionIndicatorShowsPingColourAndBars) {
  const IndicatorCase cases[] = {
      {5, NetworkReachability::ReachableViaLocalAreaNetwork, "05ms", false, 0},
      {100, NetworkReachability::ReachableViaLocalAreaNetwork, "100ms", false, 0},
      {150, NetworkReachability::ReachableViaLocalAreaNetwork, "150ms", false,
       1},  // t 1/6: ceil(0.5)
      {250, NetworkReachability::ReachableViaCarrierDataNetwork, "250ms", true,
       2},  // t 0.5: ceil(1.5)
      {900, NetworkReachability::ReachableViaCarrierDataNetwork, "900ms", true, 3},
  };
  socket.connected = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Reachability::Override([r = c.reach] { return r; });
    socket.pingMs = c.ping;
    indicator->Refresh();
    EXPECT_TRUE(indicator->signalObject->activeSelf());
    EXPECT_EQ(indicator->signalLbl->text(), c.label);
    // Repeats the mapping so that the colours can be compared for equality; another order of
    // rounding to float could give a slightly different colour.
    float t = std::clamp(static_cast<float>((c.ping - 100) / 300), 0.f, 1.f);
    EXPECT_EQ(indicator->signalLbl->color, indicator->colorRange.Evaluate(t));
    EXPECT_EQ(indicator->signalImage->color, indicator->colorRange.Evaluate(t));
    auto& shown = c.mobile ? indicator->signalDataSprite : indicator->signalWifiSprite;
    auto& hidden = c.mobile ? indicator->signalWifiSprite : indicator->signalDataSprite;
    // Exactly one bar of the list for the current network is visible, and the other network's list
    // is entirely off, even after a switch from Wi-Fi to mobile data between cases.
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i]->activeSelf(), static_cast<int>(i) == c.bar);
    for (auto* h : hidden) EXPECT_FALSE(h->activeSelf());
  }
  socket.connected = false;
  // A refresh without a connection hides the indicator and also clears the 900 ms left by the last
  // case, so an old ping is not shown after reconnecting.
  indicator->Refresh();
  EXPECT_FALSE(indicator->signalObject->activeSelf());
  EXPECT_EQ(socket.pingMs, 0);
  // The 5-second timer drives it.
  socket.connected = true;
  socket.pingMs = 120;
  world.Advance(5.1);
  EXPECT_EQ(indicator->signalLbl->text(), "120ms");
}

// The row with destination 00000000 is the default route, and its interface decides the result;
// the second argument names the mobile interfaces. In the second table eth0 is passed over because
// it serves just a local network, and wwan0 holds the default route. The third table has no such
// row, so an interface being up does not count as a connection.
TEST(ReachabilityTest, TheDefaultRouteDecidesWifiOrMobileData) {
  const std::string header = "Iface\tDestination\tGateway\tFlags\n";
  EXPECT_EQ(Reachability::FromRouteTable(header + "wlan0\t00000000\t0102A8C0\t0003\n", {}),
            NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Reachability::FromRouteTable(
                header + "eth0\t0002A8C0\t00000000\t0001\nwwan0\t00000000\t01\t3\n", {"wwan0"}),
            NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Reachability::FromRouteTable(header + "eth0\t0002A8C0\t00000000\t0001\n", {}),
            NetworkReachability::NotReachable);
}

}  // namespace
