// The table's side events as the server sends them, through the scene's own
// chat, gift and profile services: chat reaching the sender's seat and the
// log, gift updates charging the sender and playing on the receivers, gifts
// held by players shown when the table opens and when they arrive, and the
// profile popup with its hidden controls, private message and report.
#include <gtest/gtest.h>

#include <string>

#include "scene/table/GameWorld.h"
#include "table/ChatManager.h"
#include "table/GiftManager.h"
#include "table/ProfilePopup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::GameWorld;
using Json = protocol::Json;

namespace {

// Long enough for a gift to fly, play and settle on its seat.
constexpr double kWholeGift = 6;

class SocialEventsTest : public GameWorld {
 protected:
  // The room type goes into both GameManager and the snapshot, so the two agree when the table
  // opens. The service pointers are read again on each call because a test may enter several
  // tables in turn. A failed ASSERT here leaves only this helper, not the test that called it.
  void Seat(std::int64_t roomType = 0, Json users = Three(0)) {
    GameManager::RoomType = roomType;
    Json s = Snapshot(std::move(users));
    s["RoomType"] = roomType;
    Enter(s);
    world.Advance(1);
    chat = ChatManager::intance;
    gifts = GiftManager::intance;
    profile = ProfilePopup::intance;
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(gifts, nullptr);
    ASSERT_NE(profile, nullptr);
  }
  std::string Badge(const std::string& id) const { return ByUser(id)->giftBtn->spriteName(); }
  // The gift id is used directly as a position in giftList, so it must lie within the list.
  std::string Icon(std::size_t gift) const { return gifts->giftList[gift].giftIconPath; }
  std::string DefaultBadge() const { return seat(0)->DefaultGiftIcon->path; }
  bool Shows(Button* b) const { return b->gameObject()->activeSelf(); }

  // Null until Seat has run, so each test calls it first.
  ChatManager* chat = nullptr;
  GiftManager* gifts = nullptr;
  ProfilePopup* profile = nullptr;
};

TEST_F(SocialEventsTest, ChatReachesTheSendersSeatAndTheLogAndStrangersAreIgnored) {
  Seat();
  socket.Push("ON_CHAT_MESSAGE_RECEIVE",
              Json{{"UserId", "u4"}, {"MessageType", "TEXT"}, {"Message", "all in?"}});
  world.Advance(1);
  // The log's entries are wrapped (with the wrap's trailing blank).
  EXPECT_EQ(chat->LogTexts().back(), ExtentionMethods::WrapText("Kabir Rao says : all in?", 50));
  EXPECT_TRUE(chat->unread());
  EXPECT_GT(ByUser("u4")->chatMessageUI->alpha, 0.5f);
  // The local player's own message comes back from the server: the bubble
  // shows it, the log already has it.
  const auto before = chat->LogTexts().size();
  // The log size is taken before both pushes, so one comparison covers the local player's echo and
  // the unknown sender u9: a line added for either would change it.
  socket.Push("ON_CHAT_MESSAGE_RECEIVE",
              Json{{"UserId", "me"}, {"MessageType", "TEXT"}, {"Message", "hi"}});
  socket.Push("ON_CHAT_MESSAGE_RECEIVE",
              Json{{"UserId", "u9"}, {"MessageType", "TEXT"}, {"Message", "who am I"}});
  world.Advance(1);
  EXPECT_EQ(chat->LogTexts().size(), before);
  EXPECT_GT(ByUser("me")->chatMessageUI->alpha, 0.5f);
}

TEST_F(SocialEventsTest, AGiftUpdateChargesTheSenderPerReceiverAndPlaysOnEachReceiver) {
  Seat();
  // The price comes from the gift list and must be above zero, or the charge check below would
  // pass with nothing charged.
  const std::int64_t price = gifts->giftList[2].giftPrice;
  ASSERT_GT(price, 0);
  // Sender and receivers are named by server seat index: 4 is u4, 1 is u1 and 3 is the local
  // player. Two receivers cost the sender two prices.
  socket.Push("ON_GIFT_UPDATE",
              Json{{"SitIndex", 4}, {"GiftId", 2}, {"ReceiversSitIndex", Json::array({1, 3})}});
  world.Frames(1);
  EXPECT_EQ(ByUser("u4")->playerChips, 40000 - 2 * price);
  // Between rounds the sender's seat shows its balance, the gifts paid.
  EXPECT_EQ(ByUser("u4")->messageLbl->text(), ExtentionMethods::AmountText(40000 - 2 * price));
  // One frame in, the gift is still playing on the receivers. Their badges are read only after
  // kWholeGift has passed, and the sender keeps the default one.
  EXPECT_TRUE(ByUser("u1")->isGiftPlaying);
  EXPECT_TRUE(ByUser("me")->isGiftPlaying);
  EXPECT_FALSE(ByUser("u4")->isGiftPlaying);
  world.Advance(kWholeGift);
  EXPECT_EQ(Badge("u1"), Icon(2));
  EXPECT_EQ(Badge("me"), Icon(2));
  EXPECT_EQ(Badge("u4"), DefaultBadge());
}

TEST_F(SocialEventsTest, TipsAndDealersBoughtByOthersShowOnTheirBalance) {
  Seat();
  // Status 15 takes its amount from the player as a tip, so 30000 becomes 29950. The dealer's
  // 10000 then comes off that balance, leaving 19950.
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "u1"}, {"PlayerStatus", 15}, {"PlayerLastAmount", 50}});
  world.Frames(1);
  EXPECT_EQ(ByUser("u1")->playerChips, 30000 - 50);
  EXPECT_EQ(ByUser("u1")->messageLbl->text(), ExtentionMethods::AmountText(30000 - 50));
  socket.Push("ON_TABLE_DEALER_CHANGE",
              Json{{"UserId", "u1"}, {"DealerId", 1}, {"DealerPrice", 10000}});
  world.Frames(1);
  EXPECT_EQ(ByUser("u1")->messageLbl->text(), ExtentionMethods::AmountText(30000 - 50 - 10000));
}

TEST_F(SocialEventsTest, GiftsHeldShowWhenTheTableOpensAndWhenAPlayerArrives) {
  Json users = Three(0);
  // The second record is u4's. The gift has to be in it before Seat builds the snapshot, since no
  // gift event follows.
  users[1]["GiftId"] = 4;
  Seat(0, users);
  EXPECT_EQ(Badge("u4"), Icon(4));
  EXPECT_EQ(Badge("u1"), DefaultBadge());
  Json arriving = Player("u0", 0, "Rohan Das", 9000);
  arriving["GiftId"] = 1;
  socket.Push("ON_PLAYER_JOIN_TABLE", arriving);
  world.Frames(1);
  // A single frame is enough here: a gift already held appears as a badge without the flight a new
  // one makes.
  EXPECT_EQ(Badge("u0"), Icon(1));
  // A gift the list does not have shows none.
  Json unknown = Player("u2", 2, "Isha Roy", 9000);
  unknown["GiftId"] = 99;
  socket.Push("ON_PLAYER_JOIN_TABLE", unknown);
  world.Frames(1);
  EXPECT_EQ(Badge("u2"), DefaultBadge());
}

TEST_F(SocialEventsTest, TheProfileHidesMessageAndReportForOneselfAndOnFamilyTables) {
  // In these cases the report button depends only on whose profile is open, while the message
  // button also needs room type 0. The result line depends on the room type alone and is empty for
  // types 6 and 7.
  struct Case {
    std::int64_t roomType;
    const char* user;
    bool message, report, resultLine;
  } cases[] = {
      {0, "u4", true, true, true},
      {0, "me", false, false, true},
      {6, "u4", false, true, false},
      {7, "me", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.roomType) + " " + c.user);
    Seat(c.roomType);
    PlayerController* s = ByUser(c.user);
    s->playerWinHand = 3;
    s->playerTotalHand = 7;
    // The result is the chips less the joining amount, so 1500 below it must read as a loss of
    // 1,500, without a minus sign.
    s->SetPlayerChips(s->playerJoinngAmount - 1500);
    s->profileImage->GetComponent<Button>()->Click();
    world.Advance(0.5);
    ASSERT_TRUE(profile->profilePopup->isOpen);
    EXPECT_EQ(profile->PP_playerName->text(), s->playerName);
    EXPECT_EQ(profile->PP_playerHandWin->text(), "Hands Won : 3/7");
    EXPECT_EQ(profile->PP_playerWinAmount->text(),
              c.resultLine ? "Loss : " + GameManager::CurrentCoinSprite() + " 1,500" : "");
    EXPECT_EQ(Shows(profile->PP_MessageBtn), c.message);
    EXPECT_EQ(Shows(profile->PP_ReportBtn), c.report);
    EXPECT_TRUE(profile->PP_playerDetail->activeSelf());
    EXPECT_FALSE(profile->PP_privateMessage->activeSelf());
  }
}

TEST_F(SocialEventsTest, BlankMessagesAndReportsAreNotSentAndAReportShowsTheServersAnswer) {
  Seat();
  // Both kinds of text share one page and one send button, and the label tells them apart. This
  // loop runs before the real report because it expects neither request to have been sent at all.
  for (const char* label : {ProfilePopup::kSendLabel, ProfilePopup::kReportLabel}) {
    SCOPED_TRACE(label);
    table->ShowPorfilePopup(ByUser("u1"));
    world.Advance(0.5);
    profile->OpenMessagePage(label);
    // Spaces rather than an empty string, so the text must be judged by its content and not its
    // length.
    profile->PP_privateMessageInput->SetText("   ");
    profile->PP_sendMessageBtn->Click();
    EXPECT_NE(gf->lastToast.find("Please Enter Some Text"), std::string::npos);
    EXPECT_TRUE(profile->profilePopup->isOpen);
    EXPECT_EQ(socket.Last("SEND_PRIVATE_CHAT_MESSAGE"), nullptr);
    EXPECT_EQ(socket.Last("REPORT_USER"), nullptr);
    // The popup is closed and given time to finish before the next pass opens it again.
    profile->profilePopup->CloseForcefully();
    world.Advance(0.5);
  }
  table->ShowPorfilePopup(ByUser("u1"));
  world.Advance(0.5);
  profile->PP_ReportBtn->Click();
  profile->PP_privateMessageInput->SetText("rude in chat");
  profile->PP_sendMessageBtn->Click();
  const auto* sent = socket.Last("REPORT_USER");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["ReportUserId"], "u1");
  EXPECT_EQ(sent->body["Reason"], "rude in chat");
  EXPECT_EQ(sent->body["UserId"], "me");
  EXPECT_EQ(socket.Last("SEND_PRIVATE_CHAT_MESSAGE"), nullptr);
  ASSERT_TRUE(
      socket.Answer("REPORT_USER", Json{{"StatusCode", 200},
                                        {"Message", "Thank you. Your report has been sent."},
                                        {"Content", Json::object()}}));
  // The toast carries the Message from the server's answer. The popup then closes and the input is
  // emptied, so the text is not left for the next player's page.
  EXPECT_NE(gf->lastToast.find("Thank you. Your report has been sent."), std::string::npos);
  world.Advance(0.5);
  EXPECT_FALSE(profile->profilePopup->isOpen);
  EXPECT_TRUE(profile->PP_privateMessageInput->text().empty());
}

TEST_F(SocialEventsTest, InvitingAnOpponentAsksForOneAtTheTablesBoot) {
  Seat();
  // Changed after the table is entered, so the request must carry the boot as it stands when the
  // button is clicked.
  GameManager::RoomBootAmount = 500;
  profile->inviteBtn->Click();
  const auto* sent = socket.Last("INVITE_BOT");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["BootAmount"], 500);
  EXPECT_EQ(sent->body["RoomId"], "T-7");
  EXPECT_EQ(sent->body["UserId"], "me");
}

}  // namespace
