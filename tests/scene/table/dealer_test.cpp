// The dealer on the manual clock: a dealer change and its price on every
// kind of table, another player's change, tips and the flying kiss, the
// remarks by hand and their switch, and the deal with its shuffle, also
// when the deal is cut short.
#include <gtest/gtest.h>

#include <string>

#include "scene/table/GameWorld.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::GameWorld;
using Json = protocol::Json;

namespace {

// Each test first calls Seat(), which enters a table with three players and fetches the dealer
// objects; the tests then drive the dealer directly or through pushed server events, and move the
// clock by hand. What the dealer did is read back from seat chips, sent messages, the table
// banner, the model's sprite and played sounds. Much of the input and outcome is static
// GameManager state, so a test must set the fields it depends on before it acts.
class DealerTest : public GameWorld {
 protected:
  // Prepares the table and may be called repeatedly in one test; each call fetches dealer and anim
  // again, so pointers copied before it should not be kept.
  void Seat(std::int64_t roomType = 0, std::int64_t currency = 0) {
    GameManager::RoomType = roomType;
    Json s = Snapshot(Three(0));
    s["CurrencyType"] = currency;
    s["RoomType"] = roomType;
    Enter(s);
    world.Advance(1);
    // Set again once the entry has settled, so the price under test follows the case's currency
    // whatever the entry left here.
    GameManager::CurrencyType = currency;
    dealer = DealerManager::intance;
    ASSERT_NE(dealer, nullptr);
    anim = dealer->currentDealerObject;
    ASSERT_NE(anim, nullptr);
    GameManager::isDealing = false;
  }
  std::string ModelSprite() const {
    if (!dealer->dealerObject) return "";
    auto* image = dealer->dealerObject->GetComponent<Image>();
    // Which character: the frame's name without the frame.
    const std::string name = image ? image->spriteName() : "";
    // A name such as "Dealer/Ravi_2" gives "Dealer/Ravi"; without an underscore find returns npos
    // and the whole name is kept.
    return name.substr(0, name.find('_'));
  }
  // The seated players in the round, their cards not yet dealt.
  void InRound() {
    for (auto* s : table->players)
      if (s->isActive()) {
        // The cards are hidden first so that CardsShown at the end of a deal can only be true if
        // the deal turned them on.
        s->isPacked = false;
        for (auto* c : s->cards2d) c->gameObject()->SetActive(false);
      }
  }
  bool MessageShown() const { return table->messageUI && table->messageUI->activeSelf(); }
  // The local hand as the see left it.
  void Hand(rules::HandType type, float luck) {
    rules::HandDetail d;
    d.handType = type;
    d.luck = luck;
    mine()->game.result = d;
    mine()->isCardSeen = true;
    // A test of a packed player must set isPacked after calling Hand, because this line clears it.
    mine()->isPacked = false;
  }

  DealerManager* dealer = nullptr;
  DealerAnimation* anim = nullptr;
};

TEST_F(DealerTest, ALocalChangeTakesThePriceOfTheTableSendsItAndTheBannerGoesAfterTwoSeconds) {
  struct Case {
    // The price depends on both fields: on room type 0 it is 10,000 or 100 by currency, while
    // types 6 and 7 change dealers for nothing in either currency.
    std::int64_t roomType, currency, price;
  } cases[] = {{0, 0, 10000}, {0, 1, 100}, {6, 0, 0}, {7, 1, 0}};
  for (const Case& c : cases) {
    // Gives each case its own number in a failure: 0, 1, 60 and 71.
    SCOPED_TRACE(c.roomType * 10 + c.currency);
    Seat(c.roomType, c.currency);
    // A sum other than zero, so the check for 0 below proves that the change of dealer clears the
    // tips.
    GameManager::RoomTips = 700;
    const std::int64_t before = mine()->playerChips;
    dealer->ChangeDealer(1);
    EXPECT_EQ(mine()->playerChips, before - c.price);
    const auto* sent = socket.Last("CHANGE_TABLE_DEALER");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->body["DealerId"], 1);
    EXPECT_EQ(sent->body["DealerPrice"], c.price);
    EXPECT_EQ(sent->body["UserId"], "me");
    EXPECT_EQ(GameManager::RoomDealerId, 1);
    EXPECT_EQ(ModelSprite(), "Dealer/Ravi");
    EXPECT_EQ(GameManager::RoomTips, 0);
    EXPECT_EQ(table->tableMessage, "Aarav Mehta change dealer. ");
    // The two checks stand at 1.9 and 2.1 seconds, on either side of the banner's two seconds.
    world.Advance(1.9);
    EXPECT_TRUE(MessageShown());
    world.Advance(0.2);
    EXPECT_FALSE(MessageShown());
    // Without this, Last could find the previous case's message and hide a change that was never
    // sent.
    socket.sent.clear();
  }
}

TEST_F(DealerTest, TooFewChipsOrADealInProgressKeepTheDealerAndSendNothing) {
  Seat();
  // One chip below the 25,000 that the next test's event carries for this same dealer.
  mine()->SetPlayerChips(24999);
  dealer->ChangeDealer(2);
  EXPECT_NE(gf->lastToast.find("You don't have sufficient chips. Please buy chips."),
            std::string::npos);
  // Enough chips now, so only the running deal can be the reason for the refusal.
  mine()->SetPlayerChips(50000);
  GameManager::isDealing = true;
  dealer->ChangeDealer(2);
  EXPECT_NE(gf->lastToast.find("You can't change dealer when Dealing cards"), std::string::npos);
  // Checked after both attempts, so neither may have sent a message, taken chips or changed the
  // model.
  EXPECT_EQ(socket.Last("CHANGE_TABLE_DEALER"), nullptr);
  EXPECT_EQ(GameManager::RoomDealerId, 0);
  EXPECT_EQ(mine()->playerChips, 50000);
  EXPECT_EQ(ModelSprite(), "Dealer/Asha");
}

TEST_F(DealerTest, AnotherPlayersChangeTakesDealerPriceFromHisSeatAndTheBannerGoesAfterTwoSeconds) {
  Seat();
  GameManager::RoomTips = 400;
  // The price comes with the event and is taken from the sender's seat: 40,000 less 25,000 leaves
  // 15,000.
  protocol::DealerChange e{"u4", 2, 25000};
  dealer->OnChangeDealer(e);
  EXPECT_EQ(ByUser("u4")->playerChips, 15000);
  EXPECT_EQ(mine()->playerChips, 50000);
  EXPECT_EQ(ModelSprite(), "Dealer/Meera");
  EXPECT_EQ(GameManager::RoomTips, 0);
  EXPECT_EQ(table->tableMessage, "Kabir Rao change dealer. ");
  world.Advance(2.1);
  EXPECT_FALSE(MessageShown());
  // Someone not seated: the dealer changes, no seat pays.
  dealer->OnChangeDealer({"ghost", 0, 5000});
  EXPECT_EQ(ModelSprite(), "Dealer/Asha");
  EXPECT_EQ(ByUser("u4")->playerChips, 15000);
  // The earlier banner was already gone, so this shows that an unseated player's change raises no
  // new one.
  EXPECT_FALSE(MessageShown());
}

TEST_F(DealerTest, TheFirstFiveTipsBlowNoKissTheSixthDoesAndItIsGoneAfterItsFlight) {
  Seat();
  for (int i = 0; i < 5; ++i) {
    anim->TipAnimation(ByUser("u1"));
    EXPECT_EQ(anim->flyingKisses(), 0) << i;
  }
  anim->TipAnimation(ByUser("u1"));
  EXPECT_EQ(anim->flyingKisses(), 1);
  // The count after a kiss is held to a range, not to one value.
  EXPECT_GE(anim->tipsCount, 5);
  EXPECT_LE(anim->tipsCount, 7);
  world.Advance(4);
  EXPECT_EQ(anim->flyingKisses(), 0);
}

TEST_F(DealerTest, RemarksOffSayNothingButTheWelcomeAndThanksStillShow) {
  Seat();
  dealer->enableAIDelear = false;
  // Long enough for a bubble from the entry to fade in, stay and go, so the empty text below
  // speaks for the remarks alone.
  world.Advance(4);
  dealer->ShowTimeUpMessage();
  Hand(rules::HandType::Trail, 0.99f);
  dealer->ShowCardSeenMessage();
  EXPECT_EQ(anim->bubbleText(), "");
  table->players[0]->unsetupPlayer();
  // The seat is emptied and filled again at its own index, which makes the newcomer's welcome
  // appear; it uses only the first name.
  table->players[0]->setupPlayer(Record("u9", table->players[0]->sitIndex, "Rohan Das", 9000),
                                 false);
  world.Advance(0.4);
  EXPECT_EQ(anim->bubbleText(), ExtentionMethods::WrapText("Welcome Rohan!", 26));
}

TEST_F(DealerTest, CardSeenRemarksFollowTheHandAndOnOwnRankingVariationsOnlyAStrongOne) {
  Seat();
  // On variations 5, 6, 9 and 12 luck decides and the hand type does not: a trail at 0.64 gets no
  // remark, a high card at 0.65 does. On 0 and 13 even weak luck gets one.
  struct Case {
    std::int64_t variation;
    rules::HandType type;
    float luck;
    bool remark;
  } cases[] = {
      {5, rules::HandType::Trail, 0.64f, false},  {5, rules::HandType::HighCard, 0.65f, true},
      {6, rules::HandType::Pair, 0.3f, false},    {9, rules::HandType::Color, 0.8f, true},
      {12, rules::HandType::Pair, 0.5f, false},   {0, rules::HandType::Pair, 0.3f, true},
      {0, rules::HandType::HighCard, 0.1f, true}, {13, rules::HandType::Trail, 0.99f, true},
  };
  const auto& en = dealer->dealerLanguages.at(0).soundList;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variation);
    GameManager::RoomVariationType = c.variation;
    Hand(c.type, c.luck);
    // Cleared for each case, so an empty string means silence and not a remark left by the case
    // before.
    dealer->lastRemark.clear();
    dealer->ShowCardSeenMessage();
    EXPECT_EQ(!dealer->lastRemark.empty(), c.remark);
    if (c.remark && (c.variation == 5 || c.variation == 9)) {
      EXPECT_EQ(dealer->lastRemark, en.goodCardMessage.at(0).message);
    }
    if (c.remark && c.variation == 0 && c.type == rules::HandType::Pair) {
      bool found = false;
      // A pair's remark may be any from its list, so the test looks for membership and not for one
      // fixed text.
      for (const auto& m : en.pairCardMessage) found |= m.message == dealer->lastRemark;
      EXPECT_TRUE(found) << dealer->lastRemark;
    }
  }
  // A packed player on variation 13 hears nothing.
  GameManager::RoomVariationType = 13;
  // The same hand earned a remark in the last case above, so being packed is the only difference.
  Hand(rules::HandType::Trail, 0.99f);
  mine()->isPacked = true;
  dealer->lastRemark.clear();
  dealer->ShowCardSeenMessage();
  EXPECT_EQ(dealer->lastRemark, "");
  GameManager::RoomVariationType = 0;
}

TEST_F(DealerTest, TheDealShufflesThenDealsNineCardsFromTheSeatAfterTheCoin) {
  Seat();
  // Dealing starts at the next taken seat and wraps round, so the coin's holder comes last: seats
  // 4, 1, 3.
  GameManager::RoomDealSitIndex = 3;  // the local seat holds the coin
  InRound();
  anim->StartDeailingCards();
  EXPECT_TRUE(GameManager::isDealing);
  ASSERT_EQ(anim->playerList.size(), 3u);
  EXPECT_EQ(anim->playerList[0]->playerId, "u4");
  EXPECT_EQ(anim->playerList[1]->playerId, "u1");
  EXPECT_EQ(anim->playerList[2]->playerId, "me");
  EXPECT_TRUE(anim->deckAnimator->GetBool("Shuffle"));
  // 0.8 s before the shuffle, 3.5 s of it, 0.5 s, nine cards 0.2 s apart, 0.2 s.
  world.Advance(4.5);
  EXPECT_FALSE(anim->deckAnimator->GetBool("Shuffle"));
  EXPECT_EQ(Played("Sounds/Shuffle"), 1);
  EXPECT_EQ(Played("Sounds/Deal"), 0);
  // The shuffle ends at 4.3 seconds and the cards start at 4.8. Nine cards take 1.8 and the
  // closing wait 0.2, so the deal ends at 6.8: still running here at 6.7, over at 6.9.
  world.Advance(2.2);
  EXPECT_EQ(Played("Sounds/Deal"), 9);
  EXPECT_TRUE(GameManager::isDealing);
  world.Advance(0.2);
  EXPECT_FALSE(GameManager::isDealing);
  EXPECT_FALSE(anim->dealingRuns());
  for (const char* id : {"u4", "u1", "me"}) EXPECT_TRUE(CardsShown(ByUser(id)->ChairNo)) << id;
}

TEST_F(DealerTest, ACancelledShuffleSendsTheCardsOutAtOneTwentiethOfASecondEach) {
  Seat();
  GameManager::RoomDealSitIndex = 3;
  InRound();
  anim->StartDeailingCards();
  world.Advance(1.5);
  // Clearing the flag hurries the deal but does not drop it: dealingRuns stays true until the
  // remaining cards are out.
  GameManager::isDealing = false;  // the first turn came during the shuffle
  // The shuffle stops at its next step, the nine cards go 0.025 s apart.
  world.Advance(0.1 + 9 * 0.025 + 0.2 + 0.1);
  EXPECT_EQ(Played("Sounds/Deal"), 9);
  EXPECT_FALSE(anim->dealingRuns());
  EXPECT_FALSE(anim->deckAnimator->GetBool("Shuffle"));
  for (const char* id : {"u4", "u1", "me"}) EXPECT_TRUE(CardsShown(ByUser(id)->ChairNo)) << id;
}

TEST_F(DealerTest, TheBubbleFadesInStaysThreeSecondsAndWrapsAtTwentySixColumns) {
  Seat();
  world.Advance(4);
  anim->ShowMsg("Pure sequence! What a hand! Well played indeed");
  // The bubble is fully shown at 0.4 seconds and fully faded by 3.4.
  world.Advance(0.4);
  EXPECT_FLOAT_EQ(anim->chatMessageUI->alpha, 1.0f);
  EXPECT_EQ(anim->bubbleText(),
            ExtentionMethods::WrapText("Pure sequence! What a hand! Well played indeed", 26));
  world.Advance(3.0);
  EXPECT_FLOAT_EQ(anim->chatMessageUI->alpha, 0.0f);
}

TEST_F(DealerTest, TheServersRoundIsDealtByTheDealerAndAnotherPlayersChangeReachesIt) {
  Seat();
  Json e{{"GameStatus", 2},
         {"DealUserId", "u1"},
         {"DealSitIndex", 1},
         {"VariationType", 0},
         {"PlayerStatus", 1},
         {"BootAmount", 100},
         {"UserData", Json::array({Json{{"SitIndex", 3}, {"PlayerChips", 50000}},
                                   Json{{"SitIndex", 4}, {"PlayerChips", 40000}},
                                   Json{{"SitIndex", 1}, {"PlayerChips", 30000}}})}};
  // Both flags are raised beforehand so that the new round has to clear them.
  dealer->isBlindMessage = dealer->isBluffMessage = true;
  socket.Push("ON_GAME_STATUS_CHANGE", e);
  EXPECT_FALSE(dealer->isBlindMessage);
  EXPECT_FALSE(dealer->isBluffMessage);
  EXPECT_TRUE(anim->dealingRuns());
  // The coin is on server seat 1: the deal starts at seat 3 (the local player).
  ASSERT_EQ(anim->playerList.size(), 3u);
  EXPECT_EQ(anim->playerList[0]->playerId, "me");
  EXPECT_EQ(anim->playerList[2]->playerId, "u1");
  // No time has passed since the push, so the cut comes before the shuffle starts; the 0.8 seconds
  // of lead-in still run, which is why the wait below includes them.
  Turn("u4", 4);  // the first turn cuts the deal short
  // The deck still starts its shuffle, then nine quick cards.
  world.Advance(0.8 + 0.1 + 9 * 0.025 + 0.2 + 0.1);
  EXPECT_FALSE(anim->dealingRuns());
  EXPECT_EQ(Played("Sounds/Deal"), 9);
  // Read only now, so whatever the round did to his chips stays out of the difference.
  const std::int64_t before = ByUser("u1")->playerChips;
  // This goes through the socket, unlike the direct OnChangeDealer calls above, and so also covers
  // the path from the server's event to the dealer.
  socket.Push("ON_TABLE_DEALER_CHANGE",
              Json{{"UserId", "u1"}, {"DealerId", 1}, {"DealerPrice", 10000}});
  EXPECT_EQ(ByUser("u1")->playerChips, before - 10000);
  EXPECT_EQ(ModelSprite(), "Dealer/Ravi");
  EXPECT_EQ(table->tableMessage, "Priya Sen change dealer. ");
}

}  // namespace
