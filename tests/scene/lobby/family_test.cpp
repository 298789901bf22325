// Family tables as a person meets them in the lobby, on the fake game
// socket: the first opening's tutorial, the options and their validity
// texts, the name rules, the creation, the rows' states and the table
// leaderboard.
#include <gtest/gtest.h>

#include <string>

#include "core/ExtentionMethods.h"
#include "lobby/HomeScene.h"
#include "lobby/family/FamilyLeaderboard.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/family/FamilyTutorial.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/ui/Assets.h"
#include "platform/services/Share.h"
#include "scene/screens/ProgramWorld.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using protocol::Json;

namespace {

Json Table(const std::string& id, const std::string& creator, std::int64_t players,
           std::int64_t expired, const std::string& expire = "2026-12-25 10:00:00") {
  return {{"RoomId", id},       {"CreaterId", creator}, {"RoomName", "Table " + id},
          {"RoomType", 6},      {"BootAmount", 100},    {"Created", "2026-12-24 10:00:00"},
          {"Expire", expire},   {"Name", "Asha"},       {"TotalPlayer", players},
          {"IsExpire", expired}};
}

class FamilyTest : public kalvora::testing::ProgramWorld {
 public:
  [[nodiscard]] bool Begin() {
    socket.connected = true;
    if (!Start("HomeScene")) return false;
    GameManager::bootAmountList = {100, 500, 1000};
    GameManager::UserId = "42";
    GameManager::PlayerName = "Asha";
    GameManager::Silver = 1'000'000;
    GameManager::Diamonds = 100;
    GameManager::socialImage = std::make_shared<Texture>();
    GameManager::socialImage->Resize(4, 4);
    world.Advance(2);
    return FamilyManager::intance != nullptr;
  }
  FamilyManager& family() { return *FamilyManager::intance; }
  // The feature opened (not for the first time) and the server's answer.
  void OpenWith(Json tables, Json options = Json::array()) {
    GameManager::isFirstFamilyClick = false;
    ClickOn("Canvas/Features/Family");
    ASSERT_TRUE(
        socket.Answer("GET_FAMILY_TABLE",
                      {{"StatusCode", 200}, {"TableOption", options}, {"FamilyTabels", tables}}));
    world.Advance(0.5);
  }
  static std::string Toasted(const std::string& t) { return ExtentionMethods::WrapText(t, 100); }
  bool Shows(GameObject* go) { return go && go->activeInHierarchy(); }
};

TEST_F(FamilyTest, TheFirstOpeningShowsTheTutorialAndSendsNothingItsEndAsksForTheList) {
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(GameManager::isFirstFamilyClick);
  ClickOn("Canvas/Features/Family");
  world.Advance(1.5);
  EXPECT_EQ(socket.Count("GET_FAMILY_TABLE"), 0);
  EXPECT_FALSE(GameManager::isFirstFamilyClick);
  EXPECT_TRUE(Shows(world.Find("FamilyPopup/Tutorial/Language")));
  ClickOn("FamilyPopup/Tutorial/Language/Hindi");
  world.Advance(1);
  EXPECT_EQ(
      invite::FindChildComponent<Text>(world.Find("FamilyPopup/Tutorial/Step0"), "Text")->text(),
      "ये आपकी फ़ैमिली टेबल हैं। बैठने के लिए Play दबाएँ।");
  ClickOn("FamilyPopup/Tutorial/Step0/Next");
  world.Advance(1);
  ClickOn("FamilyPopup/Tutorial/Step1/Next");
  world.Advance(1.5);
  EXPECT_TRUE(FamilyLeaderboard::intance->popup->isOpen);
  EXPECT_EQ(socket.Count("GET_FAMILY_TABLE"), 0);
  ClickOn("FamilyPopup/Tutorial/Board/Next");
  EXPECT_EQ(socket.Count("GET_FAMILY_TABLE"), 1);
  world.Advance(0.5);
  EXPECT_TRUE(family().popup->isOpen);
  EXPECT_FALSE(Shows(world.Find("FamilyPopup/Tutorial")));
}

TEST_F(FamilyTest, OptionsReadInHoursOrWholeDays) {
  ASSERT_TRUE(Begin());
  OpenWith(Json::array(), Json::array({{{"TableValidity", 24}, {"PriceDiamond", 10}},
                                       {{"TableValidity", 48}, {"PriceDiamond", 18}},
                                       {{"TableValidity", 72}, {"PriceDiamond", 25}},
                                       {{"TableValidity", 36}, {"PriceDiamond", 14}}}));
  std::vector<std::string> texts;
  for (const auto& row : family().CTOptionContent->children())
    if (!row->destroyed())
      texts.push_back(invite::FindChildComponent<Text>(row.get(), "Validity")->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"Validity : 24 Hours", "Validity : 2 Day",
                                             "Validity : 3 Day", "Validity : 36 Hours"}));
  EXPECT_EQ(family().noRecordText->text(), "Create New one to play with your Friends and Family");
}

struct NameCase {
  const char* typed;
  bool accepted;
};

class FamilyNameTest : public FamilyTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FamilyNameTest, ThreeLettersAreRefusedFourAcceptedAndSentAsTyped) {
  const NameCase& c = GetParam();
  ASSERT_TRUE(Begin());
  OpenWith(Json::array(), Json::array({{{"TableValidity", 48}, {"PriceDiamond", 18}}}));
  ClickOn("FamilyPopup/ListPopup/Box/Create");
  world.Advance(0.5);
  ClickOn("FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Buy");
  EXPECT_EQ(family().ValidityLbl->text(), "Validity : 2 Day");
  EXPECT_EQ(family().LeftLbl->text(), "Boot amount : " + GameManager::CurrentCoinSprite() +
                                          " 100\nPot limit : " + GameManager::CurrentCoinSprite() +
                                          " 102,400");
  family().TableName->SetText(c.typed);
  ClickOn("FamilyPopup/CreatePopup/Box/Form/Create");
  const auto* sent = socket.Last("CREATE_FAMILY_TABLE");
  if (!c.accepted) {
    EXPECT_EQ(sent, nullptr);
    EXPECT_EQ(gf->lastToast, Toasted("Enter valid Table Name"));
    return;
  }
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["RoomName"], c.typed);
  EXPECT_EQ(sent->body["TableValidity"], 48);
  EXPECT_EQ(sent->body["PriceDiamond"], 18);
  EXPECT_EQ(sent->body["RoomType"], 6);
  // The answer's table goes on top with the balances after the price.
  ASSERT_TRUE(socket.Answer("CREATE_FAMILY_TABLE", {{"StatusCode", 200},
                                                    {"RoomId", "700009"},
                                                    {"Created", "2026-12-24 10:00:00"},
                                                    {"Expire", "2026-12-26 10:00:00"},
                                                    {"Silver", 1'000'000},
                                                    {"Diamonds", 82}}));
  world.Frames(1);
  ASSERT_EQ(family().Rows().size(), 1u);
  EXPECT_EQ(family().Rows()[0]->tableNameLbl->text(), c.typed);
  EXPECT_EQ(family().Rows()[0]->tableDetailLbl->text(),
            "Simple Boot Amount : 100" + GameManager::CurrentCoinSprite() +
                "\nTime : 24-Dec-26 10:00 AM to 26-Dec-26 10:00 AM");
  EXPECT_EQ(GameManager::Diamonds.get(), 82);
  EXPECT_EQ(family().noRecordText->text(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, FamilyNameTest,
                         ::testing::Values(NameCase{"Abc", false}, NameCase{"   ", false},
                                           NameCase{"  Abc  ", false}, NameCase{"Abcd", true},
                                           NameCase{"  Abcd  ", true}));

TEST_F(FamilyTest, TooFewDiamondsForAnOptionIsRefused) {
  ASSERT_TRUE(Begin());
  GameManager::Diamonds = 9;
  OpenWith(Json::array(), Json::array({{{"TableValidity", 24}, {"PriceDiamond", 10}}}));
  ClickOn("FamilyPopup/ListPopup/Box/Create");
  world.Advance(0.5);
  ClickOn("FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Buy");
  EXPECT_EQ(gf->lastToast, Toasted("You don't have sufficient diamond."));
  EXPECT_FALSE(family().CTCreate->activeSelf());
}

TEST_F(FamilyTest, AFullTableIsStillPressableAnExpiredOneHasNoButtons) {
  ASSERT_TRUE(Begin());
  OpenWith(Json::array({Table("1", "42", 5, 0, "2026-12-27 10:00:00"), Table("2", "42", 1, 1),
                        Table("3", "77", 2, 0, "2026-12-26 10:00:00")}));
  auto rows = family().Rows();
  ASSERT_EQ(rows.size(), 3u);
  // Latest expiry first.
  EXPECT_EQ(rows[0]->data.RoomId, "1");
  EXPECT_EQ(rows[1]->data.RoomId, "3");
  FamilyTableItem& full = *rows[0];
  const auto count = invite::FindChildComponent<Text>(full.currentPlayingplayer, "Count");
  EXPECT_EQ(count->text(), "5/5");
  EXPECT_EQ(count->color, full.fullTableColor);
  EXPECT_EQ(full.playBtn->gameObject()->GetComponent<Image>()->sprite, full.fullTableSprite);
  EXPECT_TRUE(Shows(full.sharBtn->gameObject()));
  // Another player's table: no share button.
  EXPECT_FALSE(Shows(rows[1]->sharBtn->gameObject()));
  FamilyTableItem& expired = *rows[2];
  EXPECT_FALSE(Shows(expired.playBtn->gameObject()));
  EXPECT_FALSE(Shows(expired.currentPlayingplayer));
  EXPECT_FALSE(Shows(expired.sharBtn->gameObject()));
  // The share before its link arrives ends after "Link : ".
  full.deepLink.clear();
  ClickOn(full.sharBtn->gameObject());
  EXPECT_EQ(platform::Clipboard::GetText(),
            "Hey! Let's Play Kalvora By Brannoc,\nJoin with following Link : ");
  ClickOn(full.playBtn->gameObject());
  EXPECT_EQ(GameManager::RoomId, "1");
  EXPECT_EQ(GameManager::RoomType, 6);
}

TEST_F(FamilyTest, LeaderboardRowsShowTheirTrendAndThePlayersOwnRow) {
  ASSERT_TRUE(Begin());
  OpenWith(Json::array({Table("1", "42", 2, 0)}));
  ClickOn(family().Rows()[0]->leaderBtn->gameObject());
  const auto* asked = socket.Last("GET_FAMILY_LEADERBOARD");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->body["RoomId"], "1");
  ASSERT_TRUE(socket.Answer(
      "GET_FAMILY_LEADERBOARD",
      {{"Leaderboard",
        Json::array({{{"Name", "Asha"}, {"Amount", 1500}, {"PlayerId", "42"}, {"Status", 1}},
                     {{"Name", "Ravi"}, {"Amount", 0}, {"PlayerId", "77"}},
                     {{"Name", "Kabir"}, {"Amount", -700}, {"PlayerId", "78"}}})}}));
  world.Advance(0.6);
  auto& board = *FamilyLeaderboard::intance;
  auto rows = board.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(invite::FindChildComponent<Text>(rows[0], "Amount")->text(), "1,500  \U0001F535");
  EXPECT_TRUE(invite::FindChild(rows[0], "Arrow")->activeSelf());
  EXPECT_FALSE(invite::FindChild(rows[1], "Arrow")->activeSelf());
  EXPECT_FLOAT_EQ(invite::FindChild(rows[2], "Arrow")->rect.localRotation, 180);
  EXPECT_EQ(rows[0]->GetComponent<Image>()->sprite, board.myPlayerBG);
  EXPECT_EQ(rows[1]->GetComponent<Image>()->sprite, board.normalBG);
  EXPECT_EQ(invite::FindChildComponent<Image>(rows[0], "Status")->sprite, board.onlineImage);
  EXPECT_EQ(board.tableDetailLbl->text(),
            "Family Simple\nBoot Amount : 100" + GameManager::CurrentCoinSprite());
}

// A quick player creates before the form has finished opening: the form
// closes all the same, and the new table's row is there to be pressed.
TEST_F(FamilyTest, ACreationWhileTheFormStillOpensLeavesTheNewRowPressable) {
  ASSERT_TRUE(Begin());
  OpenWith(Json::array(), Json::array({{{"TableValidity", 24}, {"PriceDiamond", 10}}}));
  ClickOn("FamilyPopup/ListPopup/Box/Create");
  ClickOn("FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Buy");
  family().TableName->SetText("Sharma House");
  ClickOn("FamilyPopup/CreatePopup/Box/Form/Create");
  ASSERT_TRUE(socket.Answer("CREATE_FAMILY_TABLE", {{"StatusCode", 200},
                                                    {"RoomId", "700010"},
                                                    {"Created", "2026-12-24 10:00:00"},
                                                    {"Expire", "2026-12-25 10:00:00"},
                                                    {"Silver", 1'000'000},
                                                    {"Diamonds", 90}}));
  world.Advance(0.5);
  EXPECT_FALSE(Shows(world.Find("FamilyPopup/CreatePopup")));
  ASSERT_EQ(family().Rows().size(), 1u);
  ClickOn(family().Rows()[0]->playBtn->gameObject());
  EXPECT_EQ(GameManager::RoomId, "700010");
}

// Each step lifts the control it points at above the dimming, where it
// showed, and speaks its text in the chosen language; the end puts every
// control back under its popup.
TEST_F(FamilyTest, TheTutorialLiftsWhatAStepPointsAtAndSpeaksIt) {
  ASSERT_TRUE(Begin());
  GameManager::isTTCEnable = true;
  GameManager::isDisableAllSound = false;
  FamilyTutorial& tutorial = *FamilyTutorial::intance;
  ASSERT_NE(tutorial.audioSource, nullptr);
  ClickOn("Canvas/Features/Family");
  world.Advance(1.5);
  EXPECT_FALSE(tutorial.audioSource->mute);
  GameObject* list = world.Find("FamilyPopup/ListPopup/Box/List");
  ASSERT_NE(list, nullptr);
  const Rect before = list->WorldRect();
  ClickOn("FamilyPopup/Tutorial/Language/Hindi");
  // Above the dimming, where it was.
  EXPECT_EQ(list->parent(), tutorial.overlayBG);
  const Rect lifted = list->WorldRect();
  EXPECT_NEAR(lifted.x, before.x, 0.5f);
  EXPECT_NEAR(lifted.y, before.y, 0.5f);
  EXPECT_NEAR(lifted.width, before.width, 0.5f);
  EXPECT_NEAR(lifted.height, before.height, 0.5f);
  // Drawn over the dimming and under the step's bubble.
  EXPECT_EQ(list->siblingIndex(), 0);
  // Its voice a fifth of a second on.
  EXPECT_FALSE(tutorial.audioSource->isPlaying());
  world.Advance(0.25);
  ASSERT_TRUE(tutorial.audioSource->isPlaying());
  EXPECT_EQ(tutorial.audioSource->clip, Assets::LoadAudio("Family/Voice/hi/Step0"));
  ClickOn("FamilyPopup/Tutorial/Step0/Next");
  EXPECT_EQ(list->parent(), world.Find("FamilyPopup/ListPopup/Box"));
  EXPECT_EQ(list->WorldRect().x, before.x);
  EXPECT_EQ(world.Find("FamilyPopup/ListPopup/Box/Create"), nullptr);
  world.Advance(0.25);
  EXPECT_EQ(tutorial.audioSource->clip, Assets::LoadAudio("Family/Voice/hi/Step1"));
  ClickOn("FamilyPopup/Tutorial/Step1/Next");
  EXPECT_NE(world.Find("FamilyPopup/ListPopup/Box/Create"), nullptr);
  // The board's voice two seconds on.
  world.Advance(1.9);
  EXPECT_EQ(tutorial.audioSource->clip, Assets::LoadAudio("Family/Voice/hi/Step1"));
  world.Advance(0.2);
  EXPECT_EQ(tutorial.audioSource->clip, Assets::LoadAudio("Family/Voice/hi/Board"));
  EXPECT_TRUE(tutorial.audioSource->isPlaying());
  ClickOn("FamilyPopup/Tutorial/Board/Next");
  EXPECT_FALSE(tutorial.audioSource->isPlaying());
}

TEST_F(FamilyTest, TheTutorialIsSilentWithoutSpeech) {
  ASSERT_TRUE(Begin());
  GameManager::isTTCEnable = false;
  ClickOn("Canvas/Features/Family");
  world.Advance(1.5);
  EXPECT_TRUE(FamilyTutorial::intance->audioSource->mute);
}

// Before the language chooser has grown there is nothing to press: a press
// where it will show picks no language.
TEST_F(FamilyTest, APressBeforeTheLanguagesShowPicksNone) {
  ASSERT_TRUE(Begin());
  ClickOn("Canvas/Features/Family");
  world.Advance(0.2);
  const Rect box = world.Find("FamilyPopup/Tutorial/Language")->WorldRect();
  InputSystem::Of(world.engine()).ClickAt({box.x + box.width / 2, box.y + box.height / 2});
  world.Frames(1);
  EXPECT_EQ(FamilyTutorial::intance->current(), -1);
  EXPECT_TRUE(world.Find("FamilyPopup/Tutorial/Language")->activeSelf());
}

}  // namespace
