// The news list, the update dialog, the leaderboard and the exchange popup
// drawn by the real renderer offscreen, each checked where its parts must
// show. The pictures are kept for a person to look at when KALVORA_SHOTS_DIR
// is set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/exchange/CurrencyExchangeManager.h"
#include "lobby/leaderboard/LeaderboardManger.h"
#include "lobby/news/NewsPopup.h"
#include "lobby/news/UpdateGameManager.h"
#include "platform/services/RemoteSettings.h"
#include "scene/lobby/LobbyShot.h"
#include "support/Servers.h"
#include "ui/HintManager.h"
#include "ui/ValueNavigator.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::InkPixels;
using kalvora::testing::Picture;

namespace {

// Every test starts with a fresh lobby for the same player, without remote settings and with the
// news state cleared. The two lobby hints are marked as shown so their bubbles cannot cover what
// is measured. The settings, the web documents and the news state are static, so TearDown undoes
// them before the base fixture goes.
class NoticesShot : public kalvora::testing::LobbyShotTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function. This wrapper makes it
    // return from here too, before a half-built fixture is used.
    ASSERT_NO_FATAL_FAILURE(LobbyShotTest::SetUp());
    setenv("KALVORA_REMOTE_SETTINGS", (data.path() / "none.json").c_str(), 1);
    platform::RemoteSettings::Current().Reset();
    NewsPopup::ResetForTests();
    // The callback goes through HomeScene::intance, so it can only run once the scene exists. That
    // is why the player's values are handed to Open instead of being set beforehand.
    Open([] {
      HomeScene::intance->hintManager->setHintShowed(HintNames::LeaderboardHint);
      HomeScene::intance->hintManager->setHintShowed(HintNames::InviteHint);
      GameManager::UserId = "42";
      GameManager::PlayerName = "Mira";
      GameManager::Silver = 2'480'000;
      GameManager::Diamonds = 12;
    });
  }
  void TearDown() override {
    unsetenv("KALVORA_REMOTE_SETTINGS");
    platform::RemoteSettings::Current().Reset();
    WebSeviceData::inAppDetails = nullptr;
    NewsPopup::ResetForTests();
    LobbyShotTest::TearDown();
  }
  // The mean colour in the middle of an element.
  kalvora::testing::Rgb Middle(const Picture& p, GameObject* go) {
    // World rectangles count y upwards while picture rows count down, so the centre is subtracted
    // from the height. In a picture 1080 high, an element at y 500 and 40 high has its centre at
    // 520, which is row 560.
    Rect r = go->WorldRect();
    return kalvora::testing::Mean(p.s, r.x + r.width / 2, p.s->h - (r.y + r.height / 2), 3);
  }
};

TEST_F(NoticesShot, TheNewsListWithItsUnreadBadge) {
  WebSeviceData::inAppDetails = {
      {"StatusCode", 200},
      {"Content",
       {{"NewsList",
         {{{"NewsId", 1}, {"Title", "Welcome to Kalvora"}, {"Detail", "Sit down and play."}},
          {{"NewsId", 2}, {"Title", "Variations"}, {"Detail", "AK47, Muflis, 999 and more."}},
          {{"NewsId", 3}, {"Title", "Family tables"}, {"Detail", "Rent one with diamonds."}}}}}}};
  NewsPopup::intance->SetupNews();
  // The badge has to be shot before the popup, because opening the news hides it.
  auto badge = Shoot("news-badge.png");
  ASSERT_NE(badge->s, nullptr);
  EXPECT_GT(Ink(*badge, "Canvas/News/Badge/Count"), 20);
  NewsPopup::intance->OpenNewsPopup();
  world.Advance(0.5);
  auto shot = Shoot("news-popup.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_GT(Ink(*shot, "Canvas/News/Popup/Box/Title"), 150);
  for (GameObject* row : NewsPopup::intance->rows) {
    EXPECT_GT(InkPixels(shot->s, row->Find("Title")->WorldRect()), 150) << row->name;
    EXPECT_GT(InkPixels(shot->s, row->Find("Detail")->WorldRect()), 100) << row->name;
  }
}

TEST_F(NoticesShot, TheForcedUpdateDialog) {
  // Version 10 against a minimum of 11 is the smallest gap that forces an update.
  QV::UpdateGameManager::intance->currentVersion = 10;
  ASSERT_TRUE(platform::RemoteSettings::Current().Take(R"({"Minimum_Version":11})"));
  world.Frames(1);
  auto shot = Shoot("update-forced.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_GT(Ink(*shot, "Notices/UpdateDialog/Box/Title"), 150);
  EXPECT_GT(Ink(*shot, "Notices/UpdateDialog/Box/Text"), 150);
  EXPECT_GT(Ink(*shot, "Notices/UpdateDialog/Box/Update/Label"), 60);
}

TEST_F(NoticesShot, TheLeaderboardWithItsMedals) {
  kalvora::testing::HttpFixture http;
  ASSERT_TRUE(http.ok()) << http.error();
  // The gender and the avatar are worked out from the id so that neighbouring rows differ: ids 1
  // to 5 give avatars 1, 2, 3, 4 and 0.
  auto entry = [](int id, const char* name, std::int64_t silver, int status) {
    return protocol::Json{{"UserId", id},          {"Name", name},     {"Silver", silver},
                          {"Status", status},      {"ProfileType", 1}, {"Gender", id % 2},
                          {"AvatarIndex", id % 5}, {"FacebookId", ""}, {"ProfileImage", ""}};
  };
  // Equal amounts share a rank, so these five are ranked 1, 1, 2, 3 and 4. The medals run gold,
  // gold, silver, brown and none, which is why rows 0, 2, 3 and 4 are looked at below.
  const protocol::Json answer = {{"StatusCode", 200},
                                 {"Content",
                                  {{"Silver",
                                    {entry(1, "Asha", 9'000'000, 1), entry(2, "Ravi", 9'000'000, 0),
                                     entry(3, "Meera", 5'000'000, 1), entry(4, "Kabir", 400'000, 0),
                                     entry(5, "Zoya", 100'000, 1)}}}}};
  ASSERT_TRUE(http.Script("/api/LeaderBoard", 200, answer.dump()));
  // The address and the plain-text flag must be in place before ShowLeaderBoard, which starts the
  // request.
  WebSeviceData::baseURL = http.url("/api/");
  WebSeviceData::isEncrepted = false;
  LeaderboardManger::intance->ShowLeaderBoard();
  // The answer comes over a real connection, so the wait is for the flag that a successful load
  // lowers and not for a fixed time.
  ASSERT_TRUE(
      kalvora::testing::RunUntil(world, [] { return !GameManager::needLeaderboardUpdate; }));
  world.Advance(1);
  auto shot = Shoot("leaderboard.png");
  ASSERT_NE(shot->s, nullptr);
  const auto& rows = LeaderboardManger::intance->worldRows;
  // This must be fatal, since the rows are indexed up to 4 below.
  ASSERT_EQ(rows.size(), 5u);
  for (GameObject* row : rows) {
    EXPECT_GT(InkPixels(shot->s, row->Find("Name")->WorldRect()), 60) << row->name;
    EXPECT_GT(InkPixels(shot->s, row->Find("Silver")->WorldRect()), 60) << row->name;
  }
  // Gold is warm, silver grey, brown in between; the fifth row has none.
  const auto gold = Middle(*shot, rows[0]->Find("Medal"));
  const auto silver = Middle(*shot, rows[2]->Find("Medal"));
  const auto brown = Middle(*shot, rows[3]->Find("Medal"));
  // Red minus blue measures warmth: large for gold and brown, close to zero for grey. It holds up
  // better than exact colours when the medal's edges or shading change a little.
  EXPECT_GT(gold.r - gold.b, 60) << gold.r << "," << gold.g << "," << gold.b;
  EXPECT_LT(std::abs(silver.r - silver.b), 40) << silver.r << "," << silver.b;
  EXPECT_GT(brown.r - brown.b, 40);
  EXPECT_FALSE(rows[4]->Find("Medal")->activeSelf());
}

TEST_F(NoticesShot, TheExchangePopup) {
  // The popup opens only for a player who has diamonds; the 12 from SetUp see to that.
  CurrencyExchangeManager::intance->showConvertDiamondPopup();
  world.Advance(0.5);
  CurrencyExchangeManager::intance->CD_valueNavigator->OnPlus();
  auto shot = Shoot("exchange.png");
  ASSERT_NE(shot->s, nullptr);
  // Each part is checked by itself and named on failure, so one missing label is not hidden by the
  // ink of the others.
  for (const char* part : {"Title", "Diamonds", "Chips", "Picker/Value", "Convert/Label",
                           "Coupon/Label", "Give", "Get"})
    EXPECT_GT(Ink(*shot, std::string("Canvas/CurrencyExchange/ConvertPopup/Box/") + part), 40)
        << part;
}

}  // namespace
