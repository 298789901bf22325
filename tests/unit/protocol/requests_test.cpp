// Every request body, field by field in the order it is written.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/EventName.h"
#include "protocol/Requests.h"

namespace kalvora::protocol {
namespace {

using namespace request;

// The three numbers differ from one another, so two room fields written in each other's place
// would change the text and fail the comparison.
const RoomFields kRoom{"room-9", 1, 3, 7};
const PlayerCard kPlayer{"1001", "Asha", 0, 4, 2, "http://img/1001.png", "GOOGLE_77"};
// This must stay in step with kRoom. It has no braces and no comma at either end, so the text
// placed around it has to bring its own.
constexpr const char* kRoomText =
    R"("RoomId":"room-9","CurrencyType":1,"RoomType":3,"VariationType":7)";

// The name serves only to label a failure. That is why a second case for the same request can
// carry a plain label such as "gift to nobody" in place of an event name.
struct Case {
  const char* name;
  Json body;
  std::string text;
};

// A non-empty head must end with a comma and a non-empty tail must begin with one.
// With("\"UserId\":\"1001\",") gives {"UserId":"1001","RoomId":"room-9",...,"VariationType":7}.
std::string With(const std::string& head, const std::string& tail = "") {
  return "{" + head + kRoomText + tail + "}";
}

// Comparing the dumped text, not parsed values, makes field order, number format and the absence
// of extra fields part of the check.
TEST(RequestsTest, EveryBodyWritesItsFieldsInOrder) {
  // WireCard{3, 12} comes out as "JokerValue":12,"JokerType":3, so the body writes the two parts
  // in the opposite order to the initializer.
  SideShowAnswer accept{"1001", 2, kRoom, true, WireCard{3, 12}, 400, "1002", 4};
  // The copy still carries the joker card, which shows that the flag alone decides: the declined
  // body leaves out both joker fields and has Status 9 where the accepted one has 8.
  SideShowAnswer decline = accept;
  decline.accept = false;
  // Some values are derived or fixed by the builders instead of passed in. JoinTable writes
  // RoundTotal and RoundWin as 0, DealerTip writes Status 15, and the flag of CreateFamilyTable
  // picks RoomType 7 for true and 6 for false. ConvertDiamondToChips multiplies, 12 * 5000 =
  // 60000, and RedeemCode strips the whitespace around the code. Amounts such as 9000000000 and
  // 70000000000 exceed 32 bits, so a builder that narrowed them would fail here. Empty receiver
  // lists must still be written as [].
  const Case cases[] = {
      {EventName::LOGIN, PlayerLogin("1001", "Asha", "tok", "f1,f2"),
       R"({"UserId":"1001","DeviceType":0,"Name":"Asha","DeviceId":"tok","FacebookList":"f1,f2"})"},
      {EventName::UPDATESTATUS, UpdatePlayerStatus("1001", kStatusBackground),
       R"({"UserId":"1001","Status":2})"},
      {EventName::GETUSERDETAIL, GetPlayerInfo("1001"), R"({"UserId":"1001"})"},
      {EventName::REQUESTGAME, RequestTable("1001", 0, 9000000000, 1),
       R"({"UserId":"1001","RoomType":0,"BootAmount":9000000000,"CurrencyType":1})"},
      {EventName::SWITCHTABLE, SwitchTable("1001", 2, "room-8", 500, 0),
       R"({"UserId":"1001","RoomType":2,"LastRoomId":"room-8","BootAmount":500,"CurrencyType":0})"},
      {EventName::JOINROOM, JoinTable({kPlayer, kRoom, 70000000000, 25, 70000000000}),
       With(
           R"("UserId":"1001",)",
           R"(,"PlayerName":"Asha","PlayerGender":0,"PlayerAvatarIndex":4,"ProfileType":2,)"
           R"("ProfileImage":"http://img/1001.png","FacebookId":"GOOGLE_77","PlayerGold":70000000000,)"
           R"("PlayerSilver":25,"RoundTotal":0,"RoundWin":0,"JoiningAmount":70000000000)")},
      {EventName::LEAVEROOM, LeaveTable("1001", kRoom, 2, 800, 3),
       With(R"("UserId":"1001",)", R"(,"Status":2,"LastAmount":800,"SitIndex":3)")},
      {EventName::PLAYERSTATUSUPDATE, ChangePlayerStatus("1001", 3, 5, 200, kRoom, 2),
       With(R"("UserId":"1001","SitIndex":3,"Status":5,"LastAmount":200,)", R"(,"BlindCount":2)")},
      {"dealer tip", DealerTip("1001", 50, kRoom),
       With(R"("UserId":"1001","Status":15,"LastAmount":50,)")},
      {"side show accepted", SideshowResponse(accept),
       With(
           R"("UserId":"1001","SitIndex":2,)",
           R"(,"JokerValue":12,"JokerType":3,"Status":8,"LastAmount":400,"SideShowUserId":"1002","SideShowSitIndex":4)")},
      {"side show declined", SideshowResponse(decline),
       With(R"("UserId":"1001","SitIndex":2,)",
            R"(,"Status":9,"LastAmount":400,"SideShowUserId":"1002","SideShowSitIndex":4)")},
      {EventName::SELECTVARIATION, SelectTableVariation("1001", "room-9", 1, 3, 2, "1002", 100, 11),
       R"({"UserId":"1001","RoomId":"room-9","CurrencyType":1,"RoomType":3,"DealSitIndex":2,)"
       R"("DealPlayerUserId":"1002","BootAmount":100,"VariationType":11})"},
      {EventName::CHANGEDEALER, ChangeTableDealer("1001", kRoom, 4, 1000),
       With(R"("UserId":"1001",)", R"(,"DealerId":4,"DealerPrice":1000)")},
      {EventName::SENDCHATMESSAGE, SendChatMessage("1001", kRoom, kMessageTypeQuick, "12"),
       With(R"("UserId":"1001",)", R"(,"MessageType":"V_TEXT","Message":"12")")},
      {EventName::SENDPRIVATECHATMESSAGE,
       SendPrivateChatMessage("1001", kRoom, "1002", "sock-2", "hi"),
       With(
           R"("UserId":"1001",)",
           R"(,"PrivateUserId":"1002","PrivateSocketId":"sock-2","Message":"hi","MessageType":"TEXT")")},
      {EventName::REPORTUSER, ReportUser("1001", "room-9", "Abusive", "1002"),
       R"({"UserId":"1001","RoomId":"room-9","Reason":"Abusive","ReportUserId":"1002"})"},
      {EventName::INVITE_BOT, InviteBot("1001", "room-9", 100),
       R"({"UserId":"1001","RoomId":"room-9","BootAmount":100})"},
      {EventName::JOIN_VOICE_CHAT, JoinVoiceChat("1001", "room-9"),
       R"({"UserId":"1001","RoomId":"room-9"})"},
      {EventName::LEAVE_VOICE_CHAT, LeaveVoiceChat("1001", "room-9"),
       R"({"UserId":"1001","RoomId":"room-9"})"},
      {EventName::SEND_VOICE, SendVoice("1001", "room-9", "AAAA"),
       R"({"UserId":"1001","RoomId":"room-9","Data":"AAAA"})"},
      {EventName::SEND_GIFT, SendGift("1001", 2, kRoom, 6, 250, {"1002", "1003"}, {0, 4}),
       With(
           R"("UserId":"1001","SitIndex":2,)",
           R"(,"GiftId":6,"GiftPrice":250,"ReceiversUserId":["1002","1003"],"ReceiversSitIndex":[0,4])")},
      {"gift to nobody", SendGift("1001", 2, kRoom, 6, 250, {}, {}),
       With(R"("UserId":"1001","SitIndex":2,)",
            R"(,"GiftId":6,"GiftPrice":250,"ReceiversUserId":[],"ReceiversSitIndex":[])")},
      {EventName::GETONLINEFRIENDS, GetOnlineFriends(JoinIds({"f1", "f2", "f3"})),
       R"({"FacebookList":"f1,f2,f3"})"},
      {EventName::INVITEFRIEND,
       InviteFriendOnTable(kPlayer, "room-9", 3, 1, 100, JoinIds({"1002"})),
       R"({"UserId":"1001","PlayerName":"Asha","PlayerGender":0,"PlayerAvatarIndex":4,"ProfileType":2,)"
       R"("FacebookId":"GOOGLE_77","ProfileImage":"http://img/1001.png","RoomId":"room-9","RoomType":3,)"
       R"("CurrencyType":1,"RoomBootAmount":100,"FriendIdList":"1002"})"},
      {EventName::GET_FAMILY_TABLE, GetFamilyTable("1001"), R"({"UserId":"1001"})"},
      {EventName::CREATE_FAMILY_TABLE, CreateFamilyTable("1001", "Friday", true, 24, 10, 500, 0),
       R"({"UserId":"1001","RoomName":"Friday","RoomType":7,"TableValidity":24,"PriceDiamond":10,)"
       R"("BootAmount":500,"CurrencyType":0})"},
      {"simple family table", CreateFamilyTable("1001", "Friday", false, 24, 10, 500, 0),
       R"({"UserId":"1001","RoomName":"Friday","RoomType":6,"TableValidity":24,"PriceDiamond":10,)"
       R"("BootAmount":500,"CurrencyType":0})"},
      {EventName::GET_FAMILY_LEADERBOARD, GetFamilyLeaderboard("room-9"), R"({"RoomId":"room-9"})"},
      {EventName::GET_SPIN_REWARD, GetSpinReward("1001", 3, 1, 0),
       R"({"UserId":"1001","SpinResult":3,"SpinDayIndex":1,"Type":0})"},
      {EventName::CONVERTDIAMOND, ConvertDiamondToChips("1001", 12, 5000),
       R"({"UserId":"1001","Diamonds":12,"Silver":60000})"},
      {EventName::REDEEM_CODE, RedeemCode("1001", " \tWELCOME50 \n"),
       R"({"UserId":"1001","Code":"WELCOME50"})"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every body that differs,
  // each under its case name.
  for (const Case& c : cases) EXPECT_EQ(DumpJson(c.body), c.text) << c.name;
}

// The product of diamonds and rate is held to the signed 64-bit range at both ends, since a
// wrapped product could turn a huge amount into a small or negative one.
TEST(RequestsTest, DiamondConversionHoldsAtTheLimitInsteadOfWrapping) {
  // Half the maximum is 2^62 - 1, so times 5000 it is far out of range. Wrapped to 64 bits the
  // product would be -5000, which the check below would catch.
  const Json body =
      ConvertDiamondToChips("1001", std::numeric_limits<std::int64_t>::max() / 2, 5000);
  EXPECT_EQ(body["Silver"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
  // With a negative count the product passes the lower end, so the result is held at the minimum.
  // Wrapped to 64 bits, -4 * (2^63 - 1) would come out as 4, losing even the sign.
  EXPECT_EQ(ConvertDiamondToChips("1001", -4, std::numeric_limits<std::int64_t>::max())["Silver"]
                .get<std::int64_t>(),
            std::numeric_limits<std::int64_t>::min());
}

// Commas go only between ids: none for an empty list and none after a single id, while three ids
// give "f1,f2,f3" in the GetOnlineFriends case above.
TEST(RequestsTest, JoinIdsOfNoneIsEmpty) {
  EXPECT_EQ(JoinIds({}), "");
  EXPECT_EQ(JoinIds({"only"}), "only");
}

}  // namespace
}  // namespace kalvora::protocol
