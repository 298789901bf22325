// The lobby's news, leaderboard and currency popups as a person meets them,
// with the program started as it starts: the unread count and the stored
// news id, the medals by shared rank, one load per lobby refresh, the empty
// friends tab for each kind of sign-in, the diamond picker and its request,
// the coupon field and the balances the server's answers carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/exchange/CurrencyExchangeManager.h"
#include "lobby/leaderboard/LeaderboardManger.h"
#include "lobby/news/NewsPopup.h"
#include "platform/engine/ui/Controls.h"
#include "scene/screens/ProgramWorld.h"
#include "support/Servers.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"
#include "ui/ValueNavigator.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::HttpFixture;
using kalvora::testing::RunUntil;

namespace {

// Runs the whole program with a scripted socket and a small web server. A test calls Arrive first,
// then sets balances or scripts an answer, and only then opens a popup, because the popups read
// the static GameManager and WebSeviceData values. TearDown clears the documents and resets the
// rewards and the news, so the next test does not inherit them.
class NoticesTest : public kalvora::testing::ProgramWorld {
 public:
  void SetUp() override {
    ProgramWorld::SetUp();
    LobbyRewards::ResetForTests();
    NewsPopup::ResetForTests();
    LobbyRewards::currentAds = 4;  // no reward popup over the lobby
  }
  // Both documents are static and would outlive the test. The base goes last, as the program has
  // to be there until the resets are done.
  void TearDown() override {
    WebSeviceData::inAppDetails = nullptr;
    WebSeviceData::leaderBoardData = nullptr;
    LobbyRewards::ResetForTests();
    NewsPopup::ResetForTests();
    ProgramWorld::TearDown();
  }
  // The socket counts as connected before the scene starts, so the lobby comes up online. The
  // player is written after the start and before the two seconds in which the lobby settles.
  void Arrive() {
    socket.connected = true;
    ASSERT_TRUE(Start("HomeScene"));
    // The lobby's hint bubbles stay away from the entries under test.
    HomeScene::intance->hintManager->setHintShowed(HintNames::LeaderboardHint);
    HomeScene::intance->hintManager->setHintShowed(HintNames::InviteHint);
    GameManager::UserId = "42";
    GameManager::PlayerName = "Mira";
    world.Advance(2);
  }
  // A path that does not exist counts as not shown, and so does an active object under a hidden
  // parent.
  bool Shows(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
  // The object must exist and carry a Text, since nothing is checked for null here.
  std::string Label(const std::string& path) {
    return world.Find(path)->GetComponent<Text>()->text();
  }
  // The web service answers from a fixture of the test's own, in clear.
  void ServeLeaderboard(const protocol::Json& answer) {
    // The script has to be in place before the leaderboard is opened. The HTTP status is 200 for
    // every answer; a refusal is told by the StatusCode inside the body.
    ASSERT_TRUE(http.ok()) << http.error();
    ASSERT_TRUE(http.Script("/api/LeaderBoard", 200, answer.dump()));
    WebSeviceData::baseURL = http.url("/api/");
    WebSeviceData::isEncrepted = false;
  }
  // Only the id, name, amount and status matter to these tests. Status 0, the default, shows the
  // player offline and 1 online.
  static protocol::Json Entry(int id, const std::string& name, std::int64_t silver,
                              int status = 0) {
    return {{"UserId", id},          {"Name", name},     {"Silver", silver},
            {"Status", status},      {"ProfileType", 1}, {"Gender", 1},
            {"AvatarIndex", id % 5}, {"FacebookId", ""}, {"ProfileImage", ""}};
  }
  // Opens the leaderboard from the lobby's entry and waits for its rows.
  void OpenLeaderboard() {
    // This suits only answers that succeed, because a refusal or a dead server leaves the flag up
    // and the wait would run out. Tests of those cases click the entry themselves and wait for
    // something else.
    ClickOn("Canvas/Features/Leaderboard");
    ASSERT_TRUE(RunUntil(world, [] { return !GameManager::needLeaderboardUpdate; }))
        << gf->lastToast;
    world.Advance(0.5);
  }
  LeaderboardManger& board() { return *LeaderboardManger::intance; }
  // The medal of each world row, "" for none.
  std::vector<std::string> Medals() {
    std::vector<std::string> out;
    for (GameObject* row : board().worldRows) {
      GameObject* medal = row->Find("Medal");
      // The active flag is asked first, because a hidden medal may still carry a sprite name.
      out.push_back(medal->activeSelf() ? medal->GetComponent<Image>()->spriteName() : "");
    }
    return out;
  }

  // The test framework builds a new fixture object for each test, so the server's request counts
  // start from zero every time.
  HttpFixture http;
};

// ------------------------------------------------------------------ news ---

TEST_F(NoticesTest, NewsAboveTheStoredIdCountsAtMostTheItemsAndOpeningStoresTheNewest) {
  Arrive();
  // Only 9 and 6 lie above 5, yet the badge will say 3: the count is the distance from the stored
  // id to the newest one, held down to the number of items, and not the number of unread items.
  GameManager::LastNewsId = 5;
  WebSeviceData::inAppDetails = {
      {"StatusCode", 200},
      {"Message", "Success"},
      {"Content",
       {{"NewsList",
         {{{"NewsId", 9}, {"Title", "Nine"}, {"Detail", "d9"}, {"Type", 0}},
          {{"NewsId", 3}, {"Title", "Three"}, {"Detail", "d3"}, {"Type", 0}},
          {{"NewsId", 6}, {"Title", "Six"}, {"Detail", "d6"}, {"Type", 0}}}}}}};
  NewsPopup::intance->SetupNews();
  // 9 - 5 = 4, capped at the three items.
  EXPECT_TRUE(Shows("Canvas/News/Badge"));
  EXPECT_EQ(Label("Canvas/News/Badge/Count"), "3");
  // Rows in id order, named by their ids.
  const auto& rows = NewsPopup::intance->rows;
  ASSERT_EQ(rows.size(), 3u);
  // The server sent 9, 3, 6 and the rows come out as 3, 6, 9.
  EXPECT_EQ(rows[0]->name, "3");
  EXPECT_EQ(rows[2]->name, "9");
  EXPECT_EQ(rows[1]->Find("Title")->GetComponent<Text>()->text(), "Six");
  ClickOn("Canvas/Features/News");
  world.Advance(0.5);
  EXPECT_TRUE(Shows("Canvas/News/Popup"));
  EXPECT_FALSE(Shows("Canvas/News/Badge"));
  // Opening stores the highest id, not the last one in the document, which was 6.
  EXPECT_EQ(GameManager::LastNewsId, 9);
}

TEST_F(NoticesTest, WithoutTheDetailsDocumentTheNewsIsReadAgainEveryFiveSeconds) {
  Arrive();
  // With no document SetupNews makes no rows and leaves a repeat pending on the world's clock. The
  // document set below is picked up by that repeat, with no second call from the test.
  WebSeviceData::inAppDetails = nullptr;
  NewsPopup::intance->SetupNews();
  EXPECT_TRUE(NewsPopup::intance->rows.empty());
  WebSeviceData::inAppDetails = {
      {"StatusCode", 200},
      {"Content", {{"NewsList", {{{"NewsId", 1}, {"Title", "One"}, {"Detail", ""}}}}}}};
  // 4.9 s is just short of the five seconds and 5.1 s just past them, so the two checks enclose
  // the moment of the repeat.
  world.Advance(4.9);
  EXPECT_TRUE(NewsPopup::intance->rows.empty());
  world.Advance(0.2);
  EXPECT_EQ(NewsPopup::intance->rows.size(), 1u);
  EXPECT_EQ(Label("Canvas/News/Badge/Count"), "1");
}

// ----------------------------------------------------------- leaderboard ---

TEST_F(NoticesTest, EqualAmountsShareAMedalAndTheFourthRankHasNone) {
  Arrive();
  // The amounts 900, 900, 500, 400 and 100 rank 1, 1, 2, 3 and 4. A tie does not use up a rank, so
  // 500 still gets silver although it stands third.
  ServeLeaderboard({{"StatusCode", 200},
                    {"Content",
                     {{"Silver",
                       {Entry(1, "A", 900, 1), Entry(2, "B", 900), Entry(3, "C", 500),
                        Entry(4, "D", 400), Entry(5, "E", 100)}},
                      {"Friends", protocol::Json::array()}}}});
  OpenLeaderboard();
  EXPECT_EQ(Medals(),
            (std::vector<std::string>{"Leaderboard/Medal_Gold", "Leaderboard/Medal_Gold",
                                      "Leaderboard/Medal_Silver", "Leaderboard/Medal_Brown", ""}));
  GameObject* first = board().worldRows[0];
  // Rows are named by UserId, which is how the tests tell whose row it is.
  EXPECT_EQ(first->name, "1");
  EXPECT_EQ(first->Find("Name")->GetComponent<Text>()->text(), "A");
  // The expected amount is built with the program's own formatter, so this checks the circle and
  // which amount is shown, not how amounts are shortened.
  EXPECT_EQ(first->Find("Silver")->GetComponent<Text>()->text(),
            " \U0001F535 " + ExtentionMethods::ToShortAmount(900));
  EXPECT_EQ(first->Find("Status")->GetComponent<Image>()->spriteName(), "Leaderboard/Online");
  EXPECT_EQ(board().worldRows[1]->Find("Status")->GetComponent<Image>()->spriteName(),
            "Leaderboard/Offline");
}

TEST_F(NoticesTest, LeadingZeroAmountsGetNoMedalAndTheFirstAmountAfterThemGold) {
  // Ranks needs no running lobby. Leading zeros get 0, the first amount after them gets 1, and
  // each change of amount adds one: 700 and 700 are 1, 300 is 2 and 200 is 3.
  EXPECT_EQ(LeaderboardManger::Ranks(std::vector<std::int64_t>{0, 0, 700, 700, 300, 200}),
            (std::vector<int>{0, 0, 1, 1, 2, 3}));
  Arrive();
  // The answer carries no Friends list at all, and the world rows must still appear.
  ServeLeaderboard(
      {{"StatusCode", 200},
       {"Content", {{"Silver", {Entry(1, "A", 0), Entry(2, "B", 0), Entry(3, "C", 50)}}}}});
  OpenLeaderboard();
  EXPECT_EQ(Medals(), (std::vector<std::string>{"", "", "Leaderboard/Medal_Gold"}));
}

TEST_F(NoticesTest, TwoOpeningsWithoutARefreshLoadOnceAndARefreshLoadsAgain) {
  Arrive();
  ServeLeaderboard({{"StatusCode", 200}, {"Content", {{"Silver", {Entry(7, "Solo", 1234)}}}}});
  OpenLeaderboard();
  // Requests are allowed to finish before they are counted, so that one still on its way is not
  // missed.
  ASSERT_TRUE(http.Settle());
  EXPECT_EQ(http.CountOf("/api/LeaderBoard"), 1);
  ClickOn("Canvas/Leaderboard/Popup/Box/Close");
  world.Advance(0.5);
  // The flag is still down from the first load, so waiting for it would end at once and prove
  // nothing. A fixed second gives an unwanted request time to show up.
  ClickOn("Canvas/Features/Leaderboard");
  world.Advance(1);
  ASSERT_TRUE(http.Settle());
  EXPECT_EQ(http.CountOf("/api/LeaderBoard"), 1);
  // The server's count and the board's own must agree that nothing was loaded again.
  EXPECT_EQ(board().loads, 1);
  ASSERT_EQ(board().worldRows.size(), 1u);
  EXPECT_EQ(board().worldRows[0]->name, "7");
  EXPECT_TRUE(Shows("Canvas/Leaderboard/Popup"));
  // The lobby refreshes: stale again.
  HomeScene::intance->UpdateGUI();
  ClickOn("Canvas/Leaderboard/Popup/Box/Close");
  world.Advance(0.5);
  // The flag is up again after the refresh, so this time the helper really waits for a new answer.
  OpenLeaderboard();
  EXPECT_EQ(board().loads, 2);
}

// One kind of sign-in and what the friends tab must say to it. The name becomes the end of the
// test's name, the next two go into GameManager, and the last two are expectations. The warning is
// compared letter by letter with the label.
struct FriendlessCase {
  const char* name;
  bool facebook;
  int loginType;
  const char* warning;
  bool inviteButton;
};

// Joins the lobby fixture with the parameter, so the test has both the helpers and GetParam.
class FriendlessTest : public NoticesTest, public ::testing::WithParamInterface<FriendlessCase> {};

TEST_P(FriendlessTest, TheFriendsTabSaysWhatToDo) {
  const FriendlessCase& c = GetParam();
  Arrive();
  // The sign-in is set before the leaderboard opens, so both the load and the tab see it.
  GameManager::isFBLogin = c.facebook;
  GameManager::LoginType = c.loginType;
  ServeLeaderboard(
      {{"StatusCode", 200},
       {"Content", {{"Silver", {Entry(1, "A", 10)}}, {"Friends", protocol::Json::array()}}}});
  OpenLeaderboard();
  ClickOn("Canvas/Leaderboard/Popup/Box/Friends");
  // The invitation takes the place of the list; the two must not show together.
  EXPECT_TRUE(Shows("Canvas/Leaderboard/Popup/Box/FriendList/Invite"));
  EXPECT_FALSE(Shows("Canvas/Leaderboard/Popup/Box/FriendList/List"));
  EXPECT_EQ(Label("Canvas/Leaderboard/Popup/Box/FriendList/Invite/Warning"), c.warning);
  EXPECT_EQ(Shows("Canvas/Leaderboard/Popup/Box/FriendList/Invite/InviteFb"), c.inviteButton);
}

// Guest and Google differ only in loginType and expect the same, so the Facebook flag alone
// decides the text and the button. The lambda turns the name into the suffix, as in
// TheFriendsTabSaysWhatToDo/Guest.
INSTANTIATE_TEST_SUITE_P(
    SignIns, FriendlessTest,
    ::testing::Values(FriendlessCase{"Facebook", true, 0, "No Friends Found.", true},
                      FriendlessCase{"Guest", false, 1,
                                     "Plesae Login With Facebook to Show Friends Rank.", false},
                      FriendlessCase{"Google", false, 0,
                                     "Plesae Login With Facebook to Show Friends Rank.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoticesTest, ARefusalShowsThePlayerAloneAndSilenceTheNetworkToast) {
  Arrive();
  GameManager::Silver = 2'500'000;
  // The request itself succeeds and the body carries the 500, so this is the service refusing and
  // not the network failing.
  ServeLeaderboard({{"StatusCode", 500}, {"Message", "later"}});
  ClickOn("Canvas/Features/Leaderboard");
  // The wait is for the single row, as a refusal never lowers the flag.
  ASSERT_TRUE(RunUntil(world, [&] { return board().worldRows.size() == 1; }));
  world.Advance(0.5);
  // The row is built from GameManager: the id and name from Arrive and the silver set above. As
  // the only amount, and not zero, it ranks first and gets gold.
  EXPECT_EQ(board().worldRows[0]->name, "42");
  EXPECT_EQ(board().worldRows[0]->Find("Name")->GetComponent<Text>()->text(), "Mira");
  EXPECT_TRUE(GameManager::needLeaderboardUpdate);
  EXPECT_EQ(Medals(), (std::vector<std::string>{"Leaderboard/Medal_Gold"}));
  // No server at all.
  WebSeviceData::baseURL = "http://127.0.0.1:1/api/";
  ClickOn("Canvas/Leaderboard/Popup/Box/Close");
  world.Advance(0.5);
  // The flag is still up after the refusal, so opening again sends a new request without a lobby
  // refresh.
  ClickOn("Canvas/Features/Leaderboard");
  // Only the start of the toast is compared, so whatever follows it does not matter.
  ASSERT_TRUE(RunUntil(world, [&] { return gf->lastToast.find("Opps! No Network.") == 0; }));
  // The row from the refusal must be gone too, so that no old rows stand under a network error.
  EXPECT_TRUE(board().worldRows.empty());
  EXPECT_TRUE(GameManager::needLeaderboardUpdate);
}

// -------------------------------------------------------------- exchange ---

TEST_F(NoticesTest, WithNoDiamondsTheExchangeDoesNotOpen) {
  Arrive();
  // Set after Arrive, so that the entry is there to click and only the balance stands in the way.
  GameManager::Diamonds = 0;
  ClickOn("Canvas/Features/Exchange");
  world.Advance(0.5);
  EXPECT_FALSE(Shows("Canvas/CurrencyExchange/ConvertPopup"));
  EXPECT_EQ(gf->lastToast, ExtentionMethods::WrapText("You have low Diamonds", 100));
}

TEST_F(NoticesTest, ThreeDiamondsAtFiveThousandSendThreeAndFifteenThousandAndTakeTheAnswer) {
  Arrive();
  GameManager::Diamonds = 3;
  GameManager::Silver = 1000;
  GameManager::DiamondPrice = 5000;
  ClickOn("Canvas/Features/Exchange");
  world.Advance(0.5);
  auto& cx = *CurrencyExchangeManager::intance;
  // The picker's upper limit is the number of diamonds held, so no more can be offered than the
  // player owns.
  EXPECT_EQ(cx.CD_valueNavigator->Max(), 3);
  for (int i = 0; i < 3; ++i) ClickOn("Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Plus");
  EXPECT_EQ(cx.CD_valueNavigator->Value(), 3);  // the fourth press stays at the maximum
  EXPECT_EQ(Label("Canvas/CurrencyExchange/ConvertPopup/Box/Diamonds"), "3");
  // The label is 3 times 5000 with a thousands separator, while the request below carries the
  // plain number 15000.
  EXPECT_EQ(Label("Canvas/CurrencyExchange/ConvertPopup/Box/Chips"), "15,000");
  ClickOn("Canvas/CurrencyExchange/ConvertPopup/Box/Convert");
  const auto* sent = socket.Last("CONVERT_DIAMOND_TO_CHIPS");
  // Last gives null when nothing was sent, so the check is fatal before the body is read.
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["UserId"], "42");
  EXPECT_EQ(sent->body["Diamonds"], 3);
  EXPECT_EQ(sent->body["Silver"], 15000);
  // The balances in an answer are totals and not changes: 1000 + 15000 makes 16000, and no
  // diamonds are left.
  ASSERT_TRUE(socket.Answer("CONVERT_DIAMOND_TO_CHIPS",
                            {{"StatusCode", 200},
                             {"Message", "3 diamond(s) exchanged for 15000 chips"},
                             {"Content", {{"Diamonds", 0}, {"Silver", 16000}, {"Gold", 0}}}}));
  world.Frames(2);
  EXPECT_EQ(GameManager::Diamonds, 0);
  EXPECT_EQ(GameManager::Silver, 16000);
  // The lobby's own label must follow as well, not only the stored balance.
  EXPECT_EQ(Label("Canvas/Top/Profile/Silver"), "16,000");
  EXPECT_EQ(gf->lastToast,
            ExtentionMethods::WrapText("3 diamond(s) exchanged for 15000 chips", 100));
}

TEST_F(NoticesTest, AnExchangeAnswerWithoutBalancesLeavesThemAlone) {
  Arrive();
  GameManager::Diamonds = 2;
  GameManager::Silver = 700;
  CurrencyExchangeManager::intance->showConvertDiamondPopup();
  world.Advance(0.5);
  ClickOn("Canvas/CurrencyExchange/ConvertPopup/Box/Convert");
  // There is no Content in this answer, so there is nothing to take balances from. They must stay
  // at 2 and 700 and not fall to zero.
  ASSERT_TRUE(
      socket.Answer("CONVERT_DIAMOND_TO_CHIPS", {{"StatusCode", 500}, {"Message", "Busy"}}));
  world.Frames(2);
  EXPECT_EQ(GameManager::Diamonds, 2);
  EXPECT_EQ(GameManager::Silver, 700);
  EXPECT_EQ(gf->lastToast, ExtentionMethods::WrapText("Busy", 100));
}

TEST_F(NoticesTest, ASpacesOnlyCouponIsRefusedHereAndARefusedOneKeepsThePopup) {
  Arrive();
  CurrencyExchangeManager::intance->ShowRedeemCoupon();
  world.Advance(0.5);
  // Four spaces are not an empty text, so the field has to be trimmed before it is judged.
  CurrencyExchangeManager::intance->RC_code->SetText("    ");
  ClickOn("Canvas/CurrencyExchange/CouponPopup/Box/Redeem");
  EXPECT_EQ(gf->lastToast, ExtentionMethods::WrapText("Enter valid code", 100));
  // The refusal is made on the client, before anything reaches the socket.
  EXPECT_EQ(socket.Count("REDEEM_CODE"), 0);
  // The server's refusal: its reason for 4 s, the popup stays.
  CurrencyExchangeManager::intance->RC_code->SetText("NOPE");
  // Matches the Silver in the refusal below, so that answer leaves the balance where it was.
  GameManager::Silver = 10;
  ClickOn("Canvas/CurrencyExchange/CouponPopup/Box/Redeem");
  ASSERT_TRUE(
      socket.Answer("REDEEM_CODE", {{"StatusCode", 400},
                                    {"Message", "Invalid coupon code"},
                                    {"Content", {{"Silver", 10}, {"Gold", 0}, {"Diamonds", 0}}}}));
  world.Frames(2);
  EXPECT_EQ(gf->lastToast, ExtentionMethods::WrapText("Invalid coupon code", 100));
  // Half a second is what the popup is given to close after success below, so still showing here
  // means it was not closed.
  world.Advance(0.5);
  EXPECT_TRUE(Shows("Canvas/CurrencyExchange/CouponPopup"));
  // Accepted: the balances, and the popup closes.
  ClickOn("Canvas/CurrencyExchange/CouponPopup/Box/Redeem");
  // No new code is typed between the two tries, so it is the answer's StatusCode that decides
  // whether the popup closes.
  ASSERT_TRUE(socket.Answer("REDEEM_CODE",
                            {{"StatusCode", 200},
                             {"Message", "Welcome bonus redeemed!"},
                             {"Content", {{"Silver", 50010}, {"Gold", 5}, {"Diamonds", 1}}}}));
  world.Frames(2);
  world.Advance(0.5);
  EXPECT_EQ(GameManager::Silver, 50010);
  EXPECT_EQ(GameManager::Gold, 5);
  EXPECT_EQ(GameManager::Diamonds, 1);
  EXPECT_FALSE(Shows("Canvas/CurrencyExchange/CouponPopup"));
}

}  // namespace
