// The invitation list, the invite-code popup and the family table list drawn
// by the real renderer offscreen, each checked where its texts must show.
// The pictures are kept for a person to look at when KALVORA_SHOTS_DIR is set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/CoreSignals.h"
#include "lobby/HomeScene.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "scene/lobby/LobbyShot.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::InkPixels;
using kalvora::testing::Picture;
using protocol::Json;

namespace {

class InviteShot : public kalvora::testing::LobbyShotTest {
 protected:
  // A fatal failure inside a called function returns from that function alone, so the wrapper is
  // what keeps Open from running on a half-built fixture.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LobbyShotTest::SetUp());
    Open([] {
      Mira();
      // The same id stands as CreaterId in the family tables "1" and "3" below, which makes those
      // two the player's own and "Cousins" another's.
      GameManager::UserId = "42";
      GameManager::InviteCode = "MIRA42";
    });
  }
};

TEST_F(InviteShot, TheInvitationList) {
  // One small boot with currency 0 and one large boot with currency 1, so both kinds of amount are
  // drawn in one picture.
  for (const auto& [id, name, room, boot, gold] :
       {std::tuple{"7", "Ravi", "100200", 500, 0}, std::tuple{"8", "Kabir", "100300", 250000, 1}}) {
    protocol::Invitation i;
    i.UserId = id;
    i.PlayerName = name;
    i.RoomId = room;
    i.RoomType = 2;
    i.RoomBootAmount = boot;
    i.CurrencyType = gold;
    i.ProfileType = 1;
    i.PlayerGender = 1;
    i.PlayerAvatarIndex = 2;
    // Sent through the signal instead of put into the list, so the listener has to build the rows
    // that are counted and drawn below.
    CoreSignals::invitationReceived.Emit(i, false);
  }
  world.Advance(0.6);
  auto shot = Shoot("invitation-list.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_GT(Ink(*shot, "InvitationList/Popup/Box/Title"), 150);
  // Asserted before the loop, because an empty list would pass it with nothing checked.
  ASSERT_EQ(InviteFriendManager::intance->inviteCountNum(), 2);
  for (const auto& row : InviteFriendManager::intance->invitationList) {
    // The limits on ink are lower bounds, not exact counts: a row's details hold much text and
    // must pass 400, a button label 60.
    EXPECT_GT(Ink(*shot, row->playerDetail->gameObject()), 400) << row->playerName;
    EXPECT_GT(Ink(*shot, row->yesBtn->gameObject()), 60);
  }
  EXPECT_GT(Ink(*shot, "Canvas/Top/Invitation/Badge/Count"), 10);
}

TEST_F(InviteShot, TheInviteCodePopup) {
  ShareDialoagManager::intance->Open();
  world.Advance(0.6);
  auto shot = Shoot("invite-code-popup.png");
  ASSERT_NE(shot->s, nullptr);
  for (const char* part : {"Title", "Code/Text", "Body", "Footer", "Share/Label", "WhatsApp/Label",
                           "Facebook/Label", "Mail/Label", "EnterCode/Label"})
    EXPECT_GT(Ink(*shot, std::string("ShareDialog/Popup/Box/") + part), 60) << part;
}

TEST_F(InviteShot, TheFamilyTableList) {
  // With the flag set, opening leads into the tutorial, as the last test uses; cleared, it shows
  // the plain list.
  GameManager::isFirstFamilyClick = false;
  FamilyManager::intance->OpenFamilyPopup();
  // Builds one table as the answer carries it. The keys must match what the reader looks up, so
  // odd spellings such as CreaterId stay.
  auto table = [](const char* id, const char* name, const char* creator, int players, int expired,
                  const char* expire) {
    return Json{{"RoomId", id},        {"CreaterId", creator}, {"RoomName", name},
                {"RoomType", 6},       {"BootAmount", 500},    {"Created", "2026-12-24 10:00:00"},
                {"Expire", expire},    {"Name", "Mira"},       {"TotalPlayer", players},
                {"IsExpire", expired}, {"ProfileType", 1},     {"Gender", 0},
                {"AvatarIndex", 1}};
  };
  // Three different rows: the player's own with 5 players, another's with 2, and an expired one
  // with none.
  ASSERT_TRUE(socket.Answer(
      "GET_FAMILY_TABLE",
      {{"TableOption", Json::array()},
       {"FamilyTabels",
        Json::array({table("1", "Sharma Sunday", "42", 5, 0, "2026-12-27 10:00:00"),
                     table("2", "Cousins", "77", 2, 0, "2026-12-26 10:00:00"),
                     table("3", "Old Friends", "42", 0, 1, "2026-12-24 12:00:00")})}}));
  world.Advance(0.6);
  auto shot = Shoot("family-table-list.png");
  ASSERT_NE(shot->s, nullptr);
  auto rows = FamilyManager::intance->Rows();
  ASSERT_EQ(rows.size(), 3u);
  for (auto* row : rows) {
    EXPECT_GT(Ink(*shot, row->tableNameLbl->gameObject()), 100) << row->data.RoomName;
    EXPECT_GT(Ink(*shot, row->tableDetailLbl->gameObject()), 100) << row->data.RoomName;
  }
  // The first row is the player's own and not expired; its two buttons are the ones looked at.
  EXPECT_GT(Ink(*shot, rows[0]->playBtn->gameObject()), 60);
  EXPECT_GT(Ink(*shot, rows[0]->sharBtn->gameObject()), 60);
}

// A tutorial step shows the control it points at as bright as without the
// tutorial, above the dimming that darkens the rest of the list.
TEST_F(InviteShot, TheFamilyTutorialLiftsItsControlAboveTheDimming) {
  GameManager::isFirstFamilyClick = false;
  FamilyManager::intance->OpenFamilyPopup();
  ASSERT_TRUE(socket.Answer("GET_FAMILY_TABLE",
                            {{"TableOption", Json::array()}, {"FamilyTabels", Json::array()}}));
  world.Advance(0.6);
  GameObject* create = world.Find("FamilyPopup/ListPopup/Box/Create");
  GameObject* close = world.Find("FamilyPopup/ListPopup/Box/Close");
  ASSERT_TRUE(create && close);
  // World rectangles grow upwards and the picture's rows downwards, so y is turned over within the
  // height of 1080: a control at y 100 with height 60 has its middle at 130 and is sampled at 950.
  auto centre = [](GameObject* go) {
    const Rect r = go->WorldRect();
    return std::pair{r.x + r.width / 2, 1080 - (r.y + r.height / 2)};
  };
  auto plain = Shoot("family-list-plain.png");
  const auto [cx, cy] = centre(create);
  const auto [kx, ky] = centre(close);
  // Colours taken without the tutorial. The same points are sampled again later, so both controls
  // must stand in the same place in both pictures.
  const auto createPlain = kalvora::testing::Mean(plain->s, cx, cy, 6);
  const auto closePlain = kalvora::testing::Mean(plain->s, kx, ky, 6);
  // The list has to close first, so that the second opening meets the changed flag and starts the
  // tutorial.
  FamilyManager::intance->popup->CloseForcefully();
  world.Advance(0.5);
  GameManager::isFirstFamilyClick = true;
  FamilyManager::intance->OpenFamilyPopup();
  world.Advance(1.5);
  // The language choice comes before Step0, and its Next leads to Step1, the step about Create.
  ClickOn("FamilyPopup/Tutorial/Language/English");
  ClickOn("FamilyPopup/Tutorial/Step0/Next");
  world.Advance(1);
  auto step = Shoot("family-tutorial-create.png");
  ASSERT_NE(step->s, nullptr);
  EXPECT_LT(kalvora::testing::Mean(step->s, cx, cy, 6).Distance(createPlain), 25);
  // Close is not the control of this step and must have changed clearly. Without this check a
  // tutorial that dims nothing would pass too.
  EXPECT_GT(kalvora::testing::Mean(step->s, kx, ky, 6).Distance(closePlain), 60);
  EXPECT_GT(Ink(*step, "FamilyPopup/Tutorial/Step1/Text"), 200);
}

}  // namespace
