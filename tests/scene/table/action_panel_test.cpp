// The local player's action panel on the real table scene, on the manual
// clock: what each button offers and sends, the chips moved at once, the
// raise, the automatic see after the fourth blind, show and side show by the
// players in the round, and the side-show answers.
#include <string>
#include <vector>

#include "scene/table/GameWorld.h"
#include "table/Autoplay.h"
#include "table/DealerManager.h"
#include "ui/Popup.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

class ActionPanelTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    GameManager::RoomVariationType = 0;
  }
  // Seated with Kabir (server seat 4) and Priya (1), the boot of 100 paid;
  // Priya plays before the local player (seat 3).
  void Playing(Json users = Three()) {
    Json s = Snapshot(std::move(users), 2, 4);
    s["PotAmount"] = 300;
    Enter(s);
    GameManager::isDealing = false;
  }
  MyPlayerController* me() const { return mine(); }
  bool Shown(engine::Button* b) const { return b->gameObject()->activeSelf(); }
  std::string Amount() const { return me()->chaalAmountLbl->text(); }
  const Json& LastStatus() const { return socket.Last("CHANGE_PLAYER_STATUS")->body; }
  int Statuses() const { return socket.Count("CHANGE_PLAYER_STATUS"); }
};

TEST_F(ActionPanelTest, TheTurnOpensThePanelAndABlindIsSentAndBookedAtOnce) {
  Playing();
  EXPECT_FALSE(me()->playerUI->isOpen);
  Turn("me", 3);
  ASSERT_TRUE(me()->playerUI->isOpen);
  EXPECT_EQ(me()->chalLbl->text(), "BLIND");
  EXPECT_EQ(Amount(), "100");
  EXPECT_TRUE(Shown(me()->seeBtn));
  EXPECT_TRUE(Shown(me()->showBtn) == false && Shown(me()->sideShowBtn) == false);
  const auto chips = me()->playerChips;
  const auto pot = GameManager::RoomPotAmount;

  me()->chalBtn->Click();
  ASSERT_EQ(Statuses(), 1);
  const Json& sent = LastStatus();
  EXPECT_EQ(sent["UserId"], "me");
  EXPECT_EQ(sent["SitIndex"], 3);
  EXPECT_EQ(sent["Status"], PlayerStatus::Blind);
  EXPECT_EQ(sent["LastAmount"], 100);
  EXPECT_EQ(sent["BlindCount"], 1);
  EXPECT_EQ(sent["RoomId"], "T-7");
  EXPECT_EQ(me()->playerChips, chips - 100);
  EXPECT_EQ(GameManager::RoomPotAmount, pot + 100);
  EXPECT_FALSE(me()->playerUI->isOpen);
}

struct StakeCase {
  const char* name;
  bool see;                // the local player sees first
  std::int64_t preStatus;  // Priya's last move
  std::int64_t preAmount;
  const char* label;   // the chaal button's amount
  const char* raised;  // after plus, "" when plus is not usable
};

class ActionPanelStakes : public ActionPanelTest,
                          public ::testing::WithParamInterface<StakeCase> {};

TEST_P(ActionPanelStakes, TheButtonOffersTheStakeAndTheRaiseUnderTheLimit) {
  const StakeCase& c = GetParam();
  Playing();
  GameManager::RoomBootAmount = 10;  // limits of 1,280 seen and 640 blind
  Turn("me", 3, c.preStatus, c.preAmount, "u1");
  if (c.see) {
    me()->seeBtn->Click();
    world.Advance(1.1);
  }
  EXPECT_EQ(Amount(), c.label);
  const bool canRaise = std::string(c.raised) != "";
  EXPECT_EQ(me()->plusBtn->interactable, canRaise);
  EXPECT_FALSE(me()->minusBtn->interactable);
  me()->plusBtn->Click();
  EXPECT_EQ(me()->isRaised, canRaise);
  if (canRaise) {
    EXPECT_EQ(Amount(), c.raised);
    EXPECT_TRUE(me()->minusBtn->interactable);
    me()->minusBtn->Click();
    EXPECT_EQ(Amount(), c.label);
    EXPECT_TRUE(me()->plusBtn->interactable);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionPanelStakes,
    ::testing::Values(StakeCase{"BlindAfterChaal100", false, PlayerStatus::Chaal, 100, "50", "100"},
                      StakeCase{"SeenAfterBlind50", true, PlayerStatus::Blind, 50, "100", "200"},
                      StakeCase{"SeenAfterChaal100", true, PlayerStatus::Chaal, 100, "100", "200"},
                      StakeCase{"SeenAt1280", true, PlayerStatus::Chaal, 1280, "1,280", ""},
                      StakeCase{"SeenAt1279", true, PlayerStatus::Chaal, 1279, "1,279", "2,558"},
                      StakeCase{"BlindAt640", false, PlayerStatus::Blind, 640, "640", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionPanelTest, TheStakeComesFromThePlayerBeforeAPackedOne) {
  Playing();
  // Kabir (seat 4) chaals 300, then Priya (seat 1) packs: the local player's
  // stake is Kabir's, halved for a blind player.
  Turn("u1", 1, PlayerStatus::Chaal, 300, "u4");
  Turn("me", 3, PlayerStatus::Packed, 0, "u1");
  EXPECT_EQ(Amount(), "150");
}

// A round dealt less than three seconds after a result: the winner's and the
// loser's cards of the last round leave on their timer, but that must not
// take them out of the new round (the stake would come from the wrong seat).
TEST_F(ActionPanelTest, TheNextRoundSoonAfterAResultKeepsItsPlayersInPlay) {
  Playing();
  ByUser("u1")->SetPlayerStatus(PlayerStatus::Winner, 300, true);
  ByUser("u4")->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  me()->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  world.Advance(2);
  protocol::RoundStart boot;
  boot.PlayerStatus = PlayerStatus::Boot;
  boot.BootAmount = 100;
  for (const char* id : {"me", "u4", "u1"}) ByUser(id)->setRoundStart(boot);
  world.Advance(2);
  EXPECT_FALSE(ByUser("u1")->isPacked);
  EXPECT_FALSE(me()->isPacked);
  Turn("me", 3, PlayerStatus::Blind, 200, "u1");
  EXPECT_EQ(Amount(), "200");  // from Priya's blind, not Kabir's boot
}

TEST_F(ActionPanelTest, ARaiseNeedsTwiceTheStakeAndAShowNeverDoubles) {
  Json users = Json::array(
      {Player("me", 3, "Aarav Mehta", 50000, 1, 100), Player("u1", 1, "Priya Sen", 30000, 1, 100)});
  Playing(users);
  Turn("me", 3);
  me()->playerChips = 150;  // one stake of 100, not two
  me()->plusBtn->Click();
  me()->chalBtn->Click();
  EXPECT_EQ(Statuses(), 0);
  EXPECT_TRUE(me()->playerUI->isOpen);  // the turn goes on
  // With two players show is offered, side show is not; a show costs the
  // plain stake even with the raise chosen.
  EXPECT_TRUE(Shown(me()->showBtn));
  EXPECT_FALSE(Shown(me()->sideShowBtn));
  me()->showBtn->Click();
  ASSERT_EQ(Statuses(), 1);
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::Show);
  EXPECT_EQ(LastStatus()["LastAmount"], 100);
  EXPECT_EQ(me()->playerChips, 50);
}

TEST_F(ActionPanelTest, TheFourthBlindIsAllowedAndTheNextTurnSeesFirst) {
  Playing();
  for (int blind = 1; blind <= 4; ++blind) {
    Turn("me", 3);
    ASSERT_TRUE(Shown(me()->seeBtn)) << blind;
    me()->chalBtn->Click();
    EXPECT_EQ(LastStatus()["Status"], PlayerStatus::Blind);
    EXPECT_EQ(LastStatus()["BlindCount"], blind);
    Turn("u4", 4, PlayerStatus::Blind, 100, "me");
  }
  Turn("me", 3, PlayerStatus::Blind, 100, "u4");
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::CardSeen);
  EXPECT_TRUE(me()->isCardSeen);
  EXPECT_FALSE(Shown(me()->seeBtn));
  EXPECT_EQ(me()->chalLbl->text(), "CHAAL");
  world.Advance(1.1);
  EXPECT_TRUE(me()->cards2d[0]->isOpen());
}

TEST_F(ActionPanelTest, VariationThirteenNeverShowsSee) {
  Playing();
  GameManager::RoomVariationType = 13;
  Turn("me", 3);
  EXPECT_FALSE(Shown(me()->seeBtn));
  GameManager::RoomVariationType = 0;
  me()->UpdateBtn();
  EXPECT_TRUE(Shown(me()->seeBtn));
}

TEST_F(ActionPanelTest, SideShowWhenBothHaveSeenAmongThree) {
  Playing();
  ByUser("u1")->isCardSeen = true;
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  EXPECT_FALSE(Shown(me()->sideShowBtn));  // blind himself
  me()->seeBtn->Click();
  EXPECT_TRUE(Shown(me()->sideShowBtn));
  EXPECT_FALSE(Shown(me()->showBtn));
  me()->sideShowBtn->Click();
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::SideShow);
  EXPECT_EQ(LastStatus()["LastAmount"], 200);
}

TEST_F(ActionPanelTest, PackSendsNothingStakedAndTakesTheCards) {
  Playing();
  Turn("me", 3);
  me()->packBtn->Click();
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::Packed);
  EXPECT_EQ(LastStatus()["LastAmount"], 0);
  EXPECT_TRUE(me()->isPacked);
  EXPECT_FALSE(Shown(me()->seeBtn));
  const int sent = Statuses();
  me()->chalBtn->Click();  // packed: logged and nothing sent
  EXPECT_EQ(Statuses(), sent);
}

TEST_F(ActionPanelTest, TheSideShowAnswersCarryTheRequester) {
  Playing();
  ASSERT_NE(me()->sideshowAccept, nullptr);
  table->ShowSideShowPopup(ByUser("u4"));
  me()->sideshowAccept->Click();
  const Json* a = &socket.Last("SIDESHOW_RESPONSE")->body;
  EXPECT_EQ((*a)["Status"], 8);
  EXPECT_EQ((*a)["SideShowUserId"], "u4");
  EXPECT_EQ((*a)["SideShowSitIndex"], 4);
  EXPECT_TRUE(a->contains("JokerValue"));
  table->ShowSideShowPopup(ByUser("u4"));
  me()->sideshowDeclin->Click();
  a = &socket.Last("SIDESHOW_RESPONSE")->body;
  EXPECT_EQ((*a)["Status"], 9);
  EXPECT_FALSE(a->contains("JokerValue"));
  // A refusal names the next player in the round: Kabir after seat 3.
  EXPECT_EQ((*a)["SideShowUserId"], "u4");
  EXPECT_EQ(socket.Count("SIDESHOW_RESPONSE"), 2);
}

bool Among(const std::vector<DealerMessage>& list, const std::string& said) {
  for (const auto& m : list)
    if (m.message == said) return true;
  return false;
}

TEST_F(ActionPanelTest, SeeAndPackSoundAndTheDealerRemarksOnTheLocalPlayersMoves) {
  Playing();
  DealerManager* dealer = DealerManager::intance;
  ASSERT_NE(dealer, nullptr);
  const auto& en = dealer->dealerLanguages.at(0).soundList;
  const protocol::WireCard pair[] = {{1, 9}, {2, 9}, {3, 4}};
  me()->SetCard(pair);
  Turn("me", 3);
  dealer->lastRemark.clear();
  me()->seeBtn->Click();
  EXPECT_EQ(Played("Sounds/CardSeen"), 1);
  EXPECT_EQ(dealer->lastRemark, "");  // the remark once the cards are up
  world.Advance(1.1);
  EXPECT_TRUE(Among(en.pairCardMessage, dealer->lastRemark)) << dealer->lastRemark;
  EXPECT_EQ(Played("Sounds/Pack"), 0);
  me()->packBtn->Click();
  EXPECT_EQ(Played("Sounds/Pack"), 1);

  // The result on the local seat: the win remark a second later, and the
  // loss remark of a plain loss at once.
  dealer->lastRemark.clear();
  me()->SetPlayerStatus(PlayerStatus::Winner, 300, true);
  world.Advance(0.9);
  EXPECT_EQ(dealer->lastRemark, "");
  world.Advance(0.2);
  EXPECT_TRUE(Among(en.winMessage, dealer->lastRemark)) << dealer->lastRemark;
  dealer->lastRemark.clear();
  me()->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  EXPECT_TRUE(Among(en.lossMessage, dealer->lastRemark)) << dealer->lastRemark;
}

// The autoplay policy presses the panel's buttons, so what it sends is what
// a person's presses send.
class AutoplayPanel : public ActionPanelTest {
 protected:
  void TearDown() override {
    Autoplay::policy = AutoplayPolicy::None;
    ActionPanelTest::TearDown();
  }
  void Hand(const protocol::WireCard (&cards)[3]) { me()->SetCard(cards); }
};

TEST_F(AutoplayPanel, CautiousSeesThenChaalsOnAPairAfterThinking) {
  Autoplay::policy = AutoplayPolicy::Cautious;
  Playing();
  Hand({{1, 9}, {2, 9}, {3, 4}});
  Turn("me", 3);
  world.Advance(Autoplay::kThinkSeconds - 0.1);
  EXPECT_EQ(Statuses(), 0);
  world.Advance(0.2);
  ASSERT_EQ(Statuses(), 1);
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::CardSeen);
  world.Advance(1.3);
  ASSERT_EQ(Statuses(), 2);
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::Chaal);
  EXPECT_EQ(LastStatus()["LastAmount"], 200);  // seen after a blind boot of 100
  EXPECT_FALSE(me()->playerUI->isOpen);
  world.Advance(5);
  EXPECT_EQ(Statuses(), 2);  // one move a turn
}

TEST_F(AutoplayPanel, CautiousPacksAHighCardAndATurnThatEndsPressesNothing) {
  Autoplay::policy = AutoplayPolicy::Cautious;
  Playing();
  Hand({{1, 2}, {2, 9}, {3, 13}});
  Turn("me", 3);
  world.Advance(Autoplay::kThinkSeconds + 1.4);
  ASSERT_EQ(Statuses(), 2);
  EXPECT_EQ(LastStatus()["Status"], PlayerStatus::Packed);
  EXPECT_EQ(Played("Sounds/Pack"), 1);

  // The next round: the turn passes on (timed out) before the policy presses.
  Playing();
  const int sent = Statuses();
  Turn("me", 3);
  world.Advance(Autoplay::kThinkSeconds / 2);
  Turn("u4", 4, PlayerStatus::TimeOut, 0, "me");
  world.Advance(Autoplay::kThinkSeconds);
  EXPECT_EQ(Statuses(), sent);
}

TEST_F(AutoplayPanel, CautiousAnswersASideShowOnThePopupByItsHand) {
  Autoplay::policy = AutoplayPolicy::Cautious;
  Playing();
  me()->isCardSeen = true;
  struct {
    protocol::WireCard cards[3];
    int status;
  } cases[] = {{{{1, 9}, {2, 9}, {3, 4}}, 8}, {{{1, 2}, {2, 9}, {3, 13}}, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    me()->SetCard(c.cards);
    const int answers = socket.Count("SIDESHOW_RESPONSE");
    table->ShowSideShowPopup(ByUser("u4"));
    world.Advance(Autoplay::kThinkSeconds - 0.1);
    EXPECT_EQ(socket.Count("SIDESHOW_RESPONSE"), answers);
    world.Advance(0.2);
    ASSERT_EQ(socket.Count("SIDESHOW_RESPONSE"), answers + 1);
    EXPECT_EQ(socket.Last("SIDESHOW_RESPONSE")->body["Status"], c.status);
    EXPECT_FALSE(table->sideShowPopup->isOpen);
  }
  // A popup closed before the answer (the request timed out) is not answered.
  const int answers = socket.Count("SIDESHOW_RESPONSE");
  table->ShowSideShowPopup(ByUser("u4"));
  table->CloseSideShowPopup();
  world.Advance(Autoplay::kThinkSeconds * 2);
  EXPECT_EQ(socket.Count("SIDESHOW_RESPONSE"), answers);
}

TEST_F(AutoplayPanel, RandomLegalSendsOnlyMovesThePanelOffers) {
  Autoplay::policy = AutoplayPolicy::RandomLegal;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Playing();
    Hand({{1, 2}, {2, 9}, {3, 13}});
    Turn("me", 3);
    const StakeRules::Moves offered = StakeRules::Offered(*me(), me()->Situation());
    const int before = Statuses();
    world.Advance(Autoplay::kThinkSeconds + 0.1);
    ASSERT_EQ(Statuses(), before + 1);
    const StakeRules::Move sent{LastStatus()["Status"].get<std::int64_t>(),
                                LastStatus()["LastAmount"].get<std::int64_t>()};
    bool found = false;
    for (const auto& m : offered.view()) found |= m == sent;
    EXPECT_TRUE(found) << sent.status << " " << sent.amount;
    world.Advance(5);
  }
}

}  // namespace
}  // namespace kalvora::testing
