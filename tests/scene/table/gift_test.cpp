// Gifts at the table on the manual clock: the popup built from the server's
// catalogue, the recent order, the price checks and "SEND_GIFT" through a
// fake socket, and gifts from the server's updates flying to and playing on
// the receiving seats, one after another on one seat, mirrored on the right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/SceneFile.h"
#include "scene/table/TableWorld.h"
#include "support/FakeSocket.h"
#include "table/GiftManager.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::TableWithController;

namespace {

// Long enough for any gift to fly, play and settle on its seat.
constexpr double kWholeGift = 6;

// Exercises gifts from both ends: OnGift checks the local player's chips and sends a request
// without charging, while OnGiftUpdate takes the server's word, charges the sender and plays the
// gift on the receivers. SetUp puts a catalogue into static data, and Open then loads the table
// and fills its seats, so a test that changes the room type or the gift history does so before
// Open. The local player sits in server seat 0 and screen seat 2, which makes the server seat
// (screen seat + 3) mod 5. Requests and updates use server seats, seat() and ClickBadge screen
// seats.
class GiftTest : public TableWithController {
 protected:
  void SetUp() override {
    TableWithController::SetUp();
    StartController("room-9");
    // The currency and the history are statics that outlive a test, so they are reset before the
    // table reads them.
    GameManager::CurrencyType = 0;
    GameManager::RecentGiftHistory = "";
    // Gifts 0 to 5 offered, 6 and on not.
    protocol::Json list = protocol::Json::array();
    // The price follows from the id, 100 * (id + 1), so gift 4 costs 500 and gift 5 costs 600; the
    // sums in the tests build on this. Gift 3 alone is marked new.
    for (int id = 0; id < 10; ++id)
      list.push_back({{"Id", id},
                      {"Price", 100 * (id + 1)},
                      {"IsActive", id < 6 ? 1 : 0},
                      {"IsNew", id == 3 ? 1 : 0}});
    // An id outside the table's own ten gifts, active and cheap, so that it would show up in the
    // popup if the catalogue could add gifts.
    list.push_back({{"Id", 42}, {"Price", 1}, {"IsActive", 1}, {"IsNew", 0}});
    WebSeviceData::inAppDetails = {{"StatusCode", 200}, {"Content", {{"GiftList", list}}}};
  }
  void TearDown() override {
    // The catalogue is static, so it would otherwise still be there for whatever test runs next.
    WebSeviceData::inAppDetails = nullptr;
    TableWithController::TearDown();
  }
  void Open() {
    // The manager is reached through its static pointer, which is read only after the scene has
    // been loaded.
    LoadTable();
    gifts = GiftManager::intance;
    ASSERT_NE(gifts, nullptr);
    SeatEveryone();
  }
  // The buttons the popup shows, in their order, by gift id.
  std::vector<int> Shown() const {
    std::vector<int> out;
    // Entries that are destroyed or hidden may still be among the children, so both are skipped.
    // The names must be plain numbers, since std::stoi throws on anything else.
    for (const auto& ch : gifts->giftContent->children())
      if (!ch->destroyed() && ch->activeSelf()) out.push_back(std::stoi(ch->name));
    return out;
  }
  std::string PriceText(size_t id) const {
    for (const auto& ch : gifts->giftObjecs[id]->children())
      if (ch->name == "Price") return ch->GetComponent<Text>()->text();
    // A text no price can equal, so a missing label fails the comparison readably.
    return "<no price>";
  }
  void ClickBadge(size_t screen) { seat(screen)->giftBtn->GetComponent<Button>()->Click(); }
  // The horizontal scale of the seat's player: -1 is mirrored, 1 is not.
  float Mirror(size_t screen) const {
    return seat(screen)->videoPlayer->gameObject()->rect.localScale.x;
  }
  std::string Badge(size_t screen) const { return seat(screen)->giftBtn->spriteName(); }
  std::string Icon(size_t id) const { return gifts->giftList[id].giftIconPath; }

  // Null until Open has run, so Shown, PriceText and Icon can't be called before it.
  GiftManager* gifts = nullptr;
};

TEST_F(GiftTest, TheCatalogueSetsPricesAndFlagsAndInactiveGiftsAreHidden) {
  Open();
  ASSERT_EQ(gifts->giftList.size(), 10u);
  EXPECT_EQ(gifts->giftObjecs.size(), 10u);
  EXPECT_EQ(gifts->giftList[4].giftPrice, 500);
  EXPECT_EQ(PriceText(4), GameManager::CurrentCoinSprite() + " 500");
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Goes through all ten gifts, hidden ones included, so a stray mark on one that isn't offered is
  // found too.
  for (size_t id = 0; id < 10; ++id) {
    SCOPED_TRACE(id);
    bool hasNew = false;
    for (const auto& ch : gifts->giftObjecs[id]->children()) hasNew |= ch->name == "New";
    EXPECT_EQ(hasNew, id == 3);
  }
}

TEST_F(GiftTest, OnAFamilyTableEveryGiftIsFreeAndCostsNothing) {
  // Set before Open, because the prices are worked out when the table loads. The catalogue still
  // asks 100 to 1000.
  GameManager::RoomType = 6;
  Open();
  for (size_t id = 0; id < 10; ++id) {
    EXPECT_EQ(gifts->giftList[id].giftPrice, 0) << id;
    EXPECT_EQ(PriceText(id), "Free") << id;
  }
  // Chips far below any catalogue price still buy.
  seat(2)->SetPlayerChips(0);
  ClickBadge(3);
  world.Advance(0.3);
  // By the catalogue this gift would cost 600 a seat, and the local player has no chips, so it can
  // go out only if the price check uses the zero price as well.
  gifts->OnGift(5);
  ASSERT_EQ(socket.Count("SEND_GIFT"), 1);
  EXPECT_EQ(socket.Last("SEND_GIFT")->body["GiftPrice"], 0);
}

TEST_F(GiftTest, SendingThreeThenOneOrdersThePopupOneThreeZeroTwoFourFive) {
  Open();
  ClickBadge(3);
  world.Advance(0.3);
  ASSERT_TRUE(gifts->giftPopup->isOpen);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  gifts->giftObjecs[3]->GetComponent<Button>()->Click();
  world.Advance(0.3);
  ClickBadge(3);
  world.Advance(0.3);
  gifts->giftObjecs[1]->GetComponent<Button>()->Click();
  world.Advance(0.3);
  // Each gift sent moves to the front and the rest keep their order: sending 3 gives 3,0,1,2,4,5,
  // and sending 1 then gives 1,3,0,2,4,5.
  EXPECT_EQ(GameManager::RecentGiftHistory.get(), "1,3,0,2,4,5");
  // Opened from another seat's badge, which shows that the order belongs to the sender and not to
  // the receiver.
  ClickBadge(4);
  world.Advance(0.3);
  EXPECT_EQ(Shown(), (std::vector<int>{1, 3, 0, 2, 4, 5}));
}

TEST_F(GiftTest, StoredIdsThatDoNotParseNameNoGiftOrAnInactiveOneAreDropped) {
  // Of these entries just the first 4 and the 2 survive: 7 is inactive, 99 and -1 name no gift, x
  // and the empty entry don't parse, and the second 4 is a duplicate. The 5 with a space before it
  // is dropped too, or it would come third. The offered gifts not yet listed, 0, 1, 3 and 5,
  // follow in order of id.
  GameManager::RecentGiftHistory = "7,x,4,,99,-1,4,2, 5";
  Open();
  EXPECT_EQ(gifts->GetRecentList(), (std::vector<std::int32_t>{4, 2, 0, 1, 3, 5}));
}

TEST_F(GiftTest, OneReceiverIsThePlayerWhoseBadgeWasPressedUnlessSentToAll) {
  Open();
  ClickBadge(4);  // Rohan, server seat 2
  world.Advance(0.3);
  // With this off, the receiver is the seat whose badge opened the popup, so the badge has to be
  // clicked first.
  gifts->sendToAll->SetIsOn(false);
  gifts->giftObjecs[2]->GetComponent<Button>()->Click();
  world.Advance(0.3);
  EXPECT_FALSE(gifts->giftPopup->isOpen);
  const auto* sent = socket.Last("SEND_GIFT");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["UserId"], "me");
  EXPECT_EQ(sent->body["SitIndex"], 0);
  EXPECT_EQ(sent->body["RoomId"], "room-9");
  EXPECT_EQ(sent->body["GiftId"], 2);
  EXPECT_EQ(sent->body["GiftPrice"], 300);
  EXPECT_EQ(sent->body["ReceiversUserId"], protocol::Json::array({"u4"}));
  // Server seat 2 for screen seat 4, in step with the user id in the list above.
  EXPECT_EQ(sent->body["ReceiversSitIndex"], protocol::Json::array({2}));
  // The chips wait for the server's update.
  EXPECT_EQ(seat(2)->playerChips, 12000);
}

TEST_F(GiftTest, SendingToAllLeavesOutTheLocalSeatUnlessAskedButCountsItInThePrice) {
  Open();
  for (bool me : {false, true}) {
    SCOPED_TRACE(me);
    ClickBadge(0);
    world.Advance(0.3);
    gifts->sendToMe->SetIsOn(me);
    gifts->OnGift(0);
    world.Advance(0.3);
    const auto* sent = socket.Last("SEND_GIFT");
    ASSERT_NE(sent, nullptr);
    // Seat order is the server's.
    EXPECT_EQ(sent->body["ReceiversSitIndex"],
              me ? protocol::Json::array({0, 1, 2, 3, 4}) : protocol::Json::array({1, 2, 3, 4}));
    // Both receiver lists must have the same length, as each user id goes with the seat at the
    // same position.
    EXPECT_EQ(sent->body["ReceiversUserId"].size(), me ? 5u : 4u);
  }
  // 5 seats x 2400 is more than 12000 chips even though only four would get it.
  gifts->sendToMe->SetIsOn(false);
  // Both passes above have already sent a gift, so the count is compared with this value and not
  // with zero.
  const int before = socket.Count("SEND_GIFT");
  // Gift 5 costs 600, so all five seats come to 3000. With 2999 chips the gift is refused although
  // the four receivers would cost 2400, and with exactly 3000 it goes out.
  seat(2)->SetPlayerChips(5 * 600 - 1);
  gifts->OnGift(5);
  EXPECT_EQ(socket.Count("SEND_GIFT"), before);
  EXPECT_THAT(general->lastToast, ::testing::StartsWith("Insufficient Chips"));
  seat(2)->SetPlayerChips(5 * 600);
  gifts->OnGift(5);
  EXPECT_EQ(socket.Count("SEND_GIFT"), before + 1);
}

TEST_F(GiftTest, TooFewChipsForOneSendsNothingAndARefusalTakesTheServersBalances) {
  Open();
  ClickBadge(1);
  world.Advance(0.3);
  gifts->sendToAll->SetIsOn(false);
  // One chip less than the single price of 600; the exact amount is enough further down.
  seat(2)->SetPlayerChips(599);
  gifts->OnGift(5);
  EXPECT_EQ(socket.Count("SEND_GIFT"), 0);
  EXPECT_THAT(general->lastToast, ::testing::StartsWith("Insufficient Chips"));

  seat(2)->SetPlayerChips(600);
  // The badge is clicked again and the switch turned off again, so that this attempt is also for
  // one receiver and costs 600, not 3000.
  ClickBadge(1);
  world.Advance(0.3);
  gifts->sendToAll->SetIsOn(false);
  gifts->OnGift(5);
  ASSERT_EQ(socket.Count("SEND_GIFT"), 1);
  // The local check has passed, so this refusal is the server's. Its balances replace the stored
  // ones, and its message becomes the toast.
  ASSERT_TRUE(
      socket.Answer("SEND_GIFT", {{"StatusCode", 401},
                                  {"Message", "Not enough chips on the server"},
                                  {"Content", {{"Silver", 77}, {"Gold", 5}, {"Diamonds", 2}}}}));
  EXPECT_EQ(GameManager::Silver.get(), 77);
  EXPECT_EQ(GameManager::Gold.get(), 5);
  EXPECT_EQ(GameManager::Diamonds.get(), 2);
  EXPECT_THAT(general->lastToast, ::testing::StartsWith("Not enough chips on the server"));
}

TEST_F(GiftTest, AGiftFromSeatThreeToZeroOneAndFourCostsThreePricesAndPlaysOnEach) {
  Open();
  // Server seat 3 is screen seat 0; seats 0, 1 and 4 are screens 2, 3 and 1.
  gifts->OnGiftUpdate({3, 1, {0, 1, 4}}, table->players);
  // An update holds the sender's seat, the gift and the receivers' seats, in that order. Gift 1
  // costs 200 and there are three receivers, so the sender goes from 10000 to 9400, before any
  // gift has landed.
  EXPECT_EQ(seat(0)->playerChips, 10000 - 3 * 200);
  for (size_t c : {2u, 3u, 1u}) EXPECT_TRUE(seat(c)->isGiftPlaying) << c;
  EXPECT_FALSE(seat(4)->isGiftPlaying);
  world.Advance(kWholeGift);
  for (size_t c : {2u, 3u, 1u}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(seat(c)->isGiftPlaying);
    EXPECT_EQ(seat(c)->PlayerGiftId, 1);
    EXPECT_EQ(Badge(c), Icon(1));
  }
  // -1 stands for no gift: neither the seat left out nor the sender has received one.
  EXPECT_EQ(seat(4)->PlayerGiftId, -1);
  EXPECT_EQ(seat(0)->PlayerGiftId, -1);
}

TEST_F(GiftTest, TheLocalSenderPaysOnItsOwnSeatAndAnUnknownGiftClearsTheReceiver) {
  Open();
  gifts->OnGiftUpdate({0, 4, {1}}, table->players);  // to screen seat 3
  EXPECT_EQ(seat(2)->playerChips, 12000 - 500);
  // When the sender is the local player, the stored balance has to follow the seat's chips, both
  // 11500 here.
  EXPECT_EQ(GameManager::CurrentCurrency(), 12000 - 500);
  world.Advance(kWholeGift);
  EXPECT_EQ(seat(3)->PlayerGiftId, 4);
  // Gift 77 isn't among the ten, so nothing is charged. The receiver loses the gift it showed at
  // once, without a flight.
  gifts->OnGiftUpdate({0, 77, {1}}, table->players);
  EXPECT_EQ(seat(2)->playerChips, 12000 - 500);
  EXPECT_EQ(seat(3)->PlayerGiftId, -1);
  EXPECT_FALSE(seat(3)->isGiftPlaying);
}

TEST_F(GiftTest, AGiftFromASeatNobodySitsInDoesNotPlay) {
  Open();
  // Screen seat 4 is server seat 2, the sender named in the update below.
  seat(4)->unsetupPlayer();
  gifts->OnGiftUpdate({2, 0, {3}}, table->players);
  world.Advance(kWholeGift);
  EXPECT_FALSE(seat(3)->isGiftPlaying);
  EXPECT_EQ(seat(3)->PlayerGiftId, -1);
}

TEST_F(GiftTest, TwoGiftsToOneSeatPlayOneAfterTheOther) {
  Open();
  // Server seat 4 is screen seat 1. Both updates name it while the clock stands still, so the
  // second finds the first still playing.
  gifts->OnGiftUpdate({3, 0, {4}}, table->players);
  gifts->OnGiftUpdate({2, 5, {4}}, table->players);
  ASSERT_TRUE(seat(1)->isGiftPlaying);
  EXPECT_EQ(seat(1)->PlayerGiftId, 0);
  // The second waits while the first flies, plays and settles.
  world.Advance(3.5);
  EXPECT_EQ(seat(1)->PlayerGiftId, 0);
  EXPECT_EQ(Badge(1), Icon(0));
  // This brings the total to one whole gift plus one poll. The waiting gift looks at the seat at
  // intervals, so it may start up to a poll after the first has settled.
  world.Advance(kWholeGift - 3.5 + GiftManager::kQueuePoll);
  EXPECT_EQ(seat(1)->PlayerGiftId, 5);
  EXPECT_TRUE(seat(1)->isGiftPlaying);
  world.Advance(kWholeGift);
  EXPECT_FALSE(seat(1)->isGiftPlaying);
  EXPECT_EQ(Badge(1), Icon(5));
}

TEST_F(GiftTest, GiftsOnPlacesZeroAndOneAreMirroredUnlessTheGiftMayNotTurn) {
  Open();
  // The catalogue marks gift 7 as not offered, which governs the popup; an update may still name
  // it.
  const std::int64_t turning = 0, fixed = 7;
  ASSERT_FALSE(gifts->giftList[turning].stopRotate);
  ASSERT_TRUE(gifts->giftList[fixed].stopRotate);
  // Screens 0, 1, 3, 4 are server seats 3, 4, 1, 2.
  gifts->OnGiftUpdate({0, turning, {3, 4, 1, 2}}, table->players);
  // The updates are followed by one frame before the scale is read, so the gift has begun but is
  // far from finished.
  world.Frames(1);
  EXPECT_EQ(Mirror(0), -1);
  EXPECT_EQ(Mirror(1), -1);
  EXPECT_EQ(Mirror(3), 1);
  EXPECT_EQ(Mirror(4), 1);
  // The first gifts must be over before the next update, because a second gift to a busy seat
  // waits and the scale read would still be the first one's.
  world.Advance(kWholeGift);
  gifts->OnGiftUpdate({0, fixed, {3, 4}}, table->players);
  world.Frames(1);
  EXPECT_EQ(Mirror(0), 1);
  EXPECT_EQ(Mirror(1), 1);
  world.Advance(kWholeGift);
  // At rest too.
  gifts->setGiftFinalTexture(*seat(0), 8);  // a gift with an overlay
  EXPECT_EQ(Mirror(0), -1);
  EXPECT_EQ(seat(0)->videoPlayer->GetComponent<Image>()->color.a, 1);
  // An id that names no gift clears the seat here as well, as it does for an update.
  gifts->setGiftFinalTexture(*seat(0), 99);
  EXPECT_EQ(seat(0)->PlayerGiftId, -1);
}

}  // namespace
