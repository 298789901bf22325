// The message readers: for each, a table of bodies as servers send them,
// with fields missing, of the wrong type, and bodies that are not objects.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/EventName.h"
#include "protocol/messages/Notices.h"
#include "protocol/messages/Readers.h"
#include "protocol/messages/Rewards.h"
#include "protocol/messages/Session.h"
#include "protocol/messages/Table.h"
#include "protocol/messages/Wallet.h"

namespace kalvora::protocol {
namespace {

// One row of a reader's table. The two pointers are stored without copying the text, so rows use
// string literals, and the body must be valid JSON because RunCases parses it with exceptions on.
template <class T>
struct Case {
  // The default for the last argument lets rows for refused bodies stop after three values.
  Case(const char* n, const char* b, bool r, std::function<void(const T&)> c = nullptr)
      : name(n), body(b), reads(r), check(std::move(c)) {}
  const char* name;
  const char* body;
  bool reads;
  // Looks at the value that was read; it is called only for rows whose body should be accepted.
  std::function<void(const T&)> check;
};

// T has to be named at the call, as in RunCases<LoginAnswer>, because it can't be deduced from a
// braced list of rows; the reader's type is deduced.
template <class T, class Reader>
void RunCases(Reader reader, const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    // Adds the row's name to each failure below, including those raised inside its check.
    SCOPED_TRACE(c.name);
    const Read<T> read = reader(Json::parse(c.body));
    // On a mismatch this leaves RunCases, so the remaining rows of this table are skipped, while
    // the calling test goes on with its next table. It also guards the dereference below, which
    // needs a value.
    ASSERT_EQ(static_cast<bool>(read), c.reads) << read.error;
    if (c.reads) {
      EXPECT_TRUE(read.error.empty());
      // A row may accept a body without looking further. An ASSERT inside a check ends just that
      // lambda, and the loop carries on with the next row.
      if (c.check) c.check(*read);
    } else {
      // A refusal must come with a reason, just as an accepted body must come without one.
      EXPECT_FALSE(read.error.empty());
    }
  }
}

TEST(MessageReadersTest, EveryReaderRefusesABodyThatIsNotAnObject) {
  std::set<std::string> events;
  // Walks the table of readers by event name, so a reader added to that table is covered here
  // without a change to the test.
  for (const auto& reader : AllReaders()) {
    SCOPED_TRACE(reader.event);
    // The insertion reports false when the name is already in the set, which shows two entries for
    // one event.
    EXPECT_TRUE(events.insert(reader.event).second) << "listed twice";
    // One body for each JSON kind other than an object. The list with an object inside makes sure
    // that a reader doesn't unwrap it.
    for (const char* body : {"null", "[]", "[{}]", "7", "\"text\"", "true"}) {
      const std::string error = reader.run(Json::parse(body));
      // The reason must name the event, so that a log line with nothing else in it still tells
      // which message was bad.
      EXPECT_NE(error.find(reader.event), std::string::npos) << body << ": " << error;
    }
  }
}

TEST(MessageReadersTest, ASuccessWhoseContentIsNotAnObjectIsAnError) {
  // These answers move money or seat the player: defaults would be taken for
  // real values (zero balances, an empty table).
  const std::set<std::string> contentRequired = {
      EventName::LOGIN,           EventName::GETUSERDETAIL,  EventName::JOINROOM,
      EventName::SEND_GIFT,       EventName::CONVERTDIAMOND, EventName::REDEEM_CODE,
      EventName::GET_SPIN_REWARD, "getVideoRewards"};
  for (const auto& reader : AllReaders()) {
    // Readers of other events may accept a success without content; the table answer, for one, has
    // its RoomId beside the status.
    if (!contentRequired.count(reader.event)) continue;
    SCOPED_TRACE(reader.event);
    // Content is missing, a list, a text and null in turn. All four must be refused although the
    // status says success.
    for (const char* body :
         {R"({"StatusCode":200})", R"({"StatusCode":200,"Content":[1,2]})",
          R"({"StatusCode":200,"Content":"x"})", R"({"StatusCode":200,"Content":null})"})
      EXPECT_FALSE(reader.run(Json::parse(body)).empty()) << body;
    // A refusal needs no content: it is read, and the caller sees the status.
    EXPECT_EQ(reader.run(Json::parse(R"({"StatusCode":405,"Message":"m"})")), "");
  }
}

// RoomId has three outcomes: when absent it stays unset, a text that is not empty is taken, and a
// number or an empty text makes the whole answer an error. The other optional fields merely stay
// unset when their type is wrong.
TEST(MessageReadersTest, LoginAnswer) {
  RunCases<LoginAnswer>(
      ReadLoginAnswer,
      {{"good",
        R"({"StatusCode":200,"Message":"ok","Content":{"Gold":5,"Silver":123456789012,
            "Diamonds":7,"SpinPrice":9,"SpinResult":4,"SpinCount":2,"SpinDayIndex":3,
            "SpinOptions":[{"Value":100,"Type":0},{"Value":5,"Type":1},"junk"],
            "RoomId":"R-9","AdRewardDetail":{"x":1},"DailyBonus":100}})",
        true,
        [](const LoginAnswer& a) {
          EXPECT_TRUE(a.ok());
          EXPECT_EQ(a.Message, "ok");
          EXPECT_EQ(a.Content.Gold, 5);
          // Twelve digits don't fit in 32 bits, so a narrower type on the way would show here.
          EXPECT_EQ(a.Content.Silver, 123456789012);
          EXPECT_EQ(a.Content.Diamonds, 7);
          EXPECT_EQ(a.Content.SpinPrice, 9);
          EXPECT_EQ(a.Content.SpinResult, 4);
          EXPECT_EQ(a.Content.SpinCount, 2);
          EXPECT_EQ(a.Content.SpinDayIndex, 3);
          // The list is optional, so its presence is asserted before it is dereferenced.
          ASSERT_TRUE(a.Content.SpinOptions);
          // Three entries were sent, and the text "junk" is dropped without spoiling the others.
          ASSERT_EQ(a.Content.SpinOptions->size(), 2u);
          EXPECT_EQ((*a.Content.SpinOptions)[1].Value, 5);
          EXPECT_EQ((*a.Content.SpinOptions)[1].Type, 1);
          EXPECT_EQ(a.Content.RoomId, "R-9");
          ASSERT_TRUE(a.Content.AdRewardDetail);
          EXPECT_EQ((*a.Content.AdRewardDetail)["x"], 1);
          // The body sends 100, but only the presence of the field is kept.
          EXPECT_TRUE(a.Content.DailyBonus);
        }},
       {"fields missing", R"({"StatusCode":200,"Content":{}})", true,
        [](const LoginAnswer& a) {
          // A missing balance reads as 0, while the spin fields below stay unset, so a caller can
          // tell "not sent" from a real zero.
          EXPECT_EQ(a.Content.Gold, 0);
          EXPECT_FALSE(a.Content.SpinPrice);  // the holder keeps its own
          EXPECT_FALSE(a.Content.SpinOptions);
          EXPECT_FALSE(a.Content.RoomId);
          EXPECT_FALSE(a.Content.AdRewardDetail);
          EXPECT_FALSE(a.Content.DailyBonus);
        }},
       {"wrong types",
        R"({"StatusCode":200,"Content":{"Gold":"5","Silver":2.9,"SpinCount":"x",
            "SpinOptions":{"Value":1},"AdRewardDetail":[1],"DailyBonus":null}})",
        true,
        [](const LoginAnswer& a) {
          // A number inside a text is not converted: "5" gives 0, not 5.
          EXPECT_EQ(a.Content.Gold, 0);
          // A fraction loses its decimals and is not rounded: 2.9 gives 2.
          EXPECT_EQ(a.Content.Silver, 2);
          EXPECT_FALSE(a.Content.SpinCount);
          // A single option that is not wrapped in a list is not taken as a list of one.
          EXPECT_FALSE(a.Content.SpinOptions);
          EXPECT_FALSE(a.Content.AdRewardDetail);
          EXPECT_TRUE(a.Content.DailyBonus);  // named, whatever its value
        }},
       {"maintenance", R"({"StatusCode":405,"Message":"Back at six"})", true,
        [](const LoginAnswer& a) {
          // The read succeeds although the server refused; the caller must ask ok() before using
          // Content.
          EXPECT_FALSE(a.ok());
          EXPECT_EQ(a.StatusCode, 405);
          EXPECT_EQ(a.Message, "Back at six");
        }},
       {"no status", R"({"Content":{"Gold":5}})", true,
        [](const LoginAnswer& a) {
          // A missing status reads as 0, which is not a success, so the content next to it is
          // ignored even though it is well formed.
          EXPECT_EQ(a.StatusCode, 0);
          EXPECT_EQ(a.Message, "Message Not Found");
          EXPECT_EQ(a.Content.Gold, 0);  // not read on a failure
        }},
       {"numeric room", R"({"StatusCode":200,"Content":{"RoomId":42}})", false},
       {"empty room", R"({"StatusCode":200,"Content":{"RoomId":""}})", false},
       {"content a list", R"({"StatusCode":200,"Content":[1,2]})", false},
       {"not an object", R"([{"StatusCode":200}])", false}});
}

// IsAd is a plain number here, not an optional: missing and wrongly typed both read as 0, so the
// caller can't tell them apart. Content that is not an object is refused only when the status is a
// success.
TEST(MessageReadersTest, PlayerInfoAnswer) {
  RunCases<PlayerInfoAnswer>(
      ReadPlayerInfoAnswer,
      {{"good",
        R"({"StatusCode":200,"Content":{"Gold":4,"Silver":300,"Diamonds":1,"IsAd":1,
            "SpinDayIndex":6,"AdRewardDetail":{"RewardType":2}}})",
        true,
        [](const PlayerInfoAnswer& a) {
          EXPECT_EQ(a.Content.Silver, 300);
          EXPECT_EQ(a.Content.IsAd, 1);
          EXPECT_EQ(a.Content.SpinDayIndex, 6);
          EXPECT_TRUE(a.Content.AdRewardDetail);
        }},
       {"IsAd missing", R"({"StatusCode":200,"Content":{"Silver":1}})", true,
        [](const PlayerInfoAnswer& a) { EXPECT_EQ(a.Content.IsAd, 0); }},
       {"IsAd wrong type", R"({"StatusCode":200,"Content":{"IsAd":"yes"}})", true,
        [](const PlayerInfoAnswer& a) { EXPECT_EQ(a.Content.IsAd, 0); }},
       {"refused", R"({"StatusCode":401,"Message":"Who?"})", true,
        [](const PlayerInfoAnswer& a) { EXPECT_EQ(a.Message, "Who?"); }},
       {"content text", R"({"StatusCode":200,"Content":"x"})", false},
       {"not an object", R"("x")", false}});
}

// RoomId is the one field this reader insists on. It has to be a text that is not empty, so the
// number 17 is refused here, although an invitation accepts a number as its room id.
TEST(MessageReadersTest, TableAnswer) {
  RunCases<TableAnswer>(ReadTableAnswer,
                        {{"good", R"({"StatusCode":200,"RoomId":"T-1"})", true,
                          [](const TableAnswer& a) { EXPECT_EQ(a.RoomId, "T-1"); }},
                         {"missing", R"({"StatusCode":200})", false},
                         {"wrong type", R"({"RoomId":17})", false},
                         {"empty", R"({"RoomId":""})", false},
                         {"not an object", R"(null)", false}});
}

// These pushes carry their fields at the top level, with no StatusCode or Content around them, so
// wrong or missing fields fall back to defaults and only a body that is not an object is refused.
TEST(MessageReadersTest, SessionPushes) {
  RunCases<BalancePush>(ReadBalancePush, {{"good", R"({"Gold":1,"Silver":2,"Diamonds":3})", true,
                                           [](const BalancePush& p) {
                                             EXPECT_EQ(p.Gold, 1);
                                             EXPECT_EQ(p.Silver, 2);
                                             EXPECT_EQ(p.Diamonds, 3);
                                           }},
                                          {"missing and wrong", R"({"Gold":"1","Silver":2})", true,
                                           [](const BalancePush& p) {
                                             // One bad field doesn't affect its neighbours: Gold
                                             // as a text reads as 0 while Silver is still taken.
                                             EXPECT_EQ(p.Gold, 0);
                                             EXPECT_EQ(p.Silver, 2);
                                             EXPECT_EQ(p.Diamonds, 0);
                                           }},
                                          {"not an object", R"([1,2,3])", false}});
  // A missing Message gives the empty text here, whereas the lobby push below gives "Message Not
  // Found". A caller that shows the text has to allow for both.
  RunCases<UnauthorizedPush>(
      ReadUnauthorizedPush,
      {{"good", R"({"Message":"Signed in\\nelsewhere"})", true,
        [](const UnauthorizedPush& p) { EXPECT_EQ(p.Message, "Signed in\nelsewhere"); }},
       {"missing", R"({})", true, [](const UnauthorizedPush& p) { EXPECT_EQ(p.Message, ""); }},
       {"wrong type", R"({"Message":{"a":1}})", true,
        [](const UnauthorizedPush& p) { EXPECT_EQ(p.Message, ""); }},
       {"not an object", R"("Message")", false}});
  RunCases<SendToLobbyPush>(
      ReadSendToLobbyPush,
      {{"good", R"({"Message":"Table closed"})", true,
        [](const SendToLobbyPush& p) { EXPECT_EQ(p.Message, "Table closed"); }},
       {"missing", R"({})", true,
        [](const SendToLobbyPush& p) { EXPECT_EQ(p.Message, "Message Not Found"); }},
       {"not an object", R"(5)", false}});
  RunCases<Invitation>(
      ReadInvitation,
      {{"good",
        R"({"RoomId":"R1","RoomType":2,"RoomBootAmount":500,"CurrencyType":1,"UserId":"2002",
            "PlayerName":"Ravi","PlayerGender":2,"PlayerAvatarIndex":4,"ProfileType":1,
            "ProfileImage":"http://x/p.png","FacebookId":"fb9","Extra":1})",
        true,
        [](const Invitation& i) {
          EXPECT_EQ(i.RoomId, "R1");
          EXPECT_EQ(i.RoomType, 2);
          EXPECT_EQ(i.RoomBootAmount, 500);
          EXPECT_EQ(i.CurrencyType, 1);
          EXPECT_EQ(i.UserId, "2002");
          EXPECT_EQ(i.PlayerName, "Ravi");
          EXPECT_EQ(i.PlayerGender, 2);
          EXPECT_EQ(i.PlayerAvatarIndex, 4);
          EXPECT_EQ(i.ProfileType, 1);
          EXPECT_EQ(i.ProfileImage, "http://x/p.png");
          EXPECT_EQ(i.FacebookId, "fb9");
        }},
       {"missing", R"({"RoomId":"R1"})", true,
        [](const Invitation& i) {
          // An invitation with little more than a room is still accepted, so whoever uses it must
          // cope with an empty sender id.
          EXPECT_EQ(i.UserId, "");
          EXPECT_EQ(i.RoomBootAmount, 0);
        }},
       {"wrong types", R"({"RoomId":77,"RoomType":"2","PlayerName":["a"]})", true,
        [](const Invitation& i) {
          EXPECT_EQ(i.RoomId, "77");  // ids may travel as numbers
          // The conversion goes one way: a number is accepted where a text is wanted, but the text
          // "2" is not accepted where a number is wanted.
          EXPECT_EQ(i.RoomType, 0);
          // A list is not turned into text, not even when it holds a single string.
          EXPECT_EQ(i.PlayerName, "");
        }},
       {"not an object", R"([])", false}});
}

// UserData is the one part of Content that must be there: without a list of seats a successful
// join is refused, while an empty list is fine. The remaining fields fall back to defaults, and a
// refusal with status 405 needs no seats.
TEST(MessageReadersTest, JoinAnswer) {
  RunCases<JoinAnswer>(
      ReadJoinAnswer,
      {{"good",
        R"({"StatusCode":200,"Content":{"RoomType":1,"BootAmount":100,"CurrencyType":1,
            "VariationType":5,"GameStatus":2,"PotAmount":700,"CurrentPlayerSitIndex":3,
            "TotalPlayer":4,"Tips":2,"LastDealerChangeTime":12.5,"PlayerTurnTime":20,
            "Timer":7.25,"UserData":[{"UserId":"1","SitIndex":0},7,{"UserId":"2"}],
            "Joker":{"Type":3,"Value":14},"DealerId":2,"DealSitIndex":1,
            "FamilyTabelDetail":{"RoomName":"Kin"}}})",
        true,
        [](const JoinAnswer& a) {
          const TableSnapshot& t = a.Content;
          EXPECT_EQ(t.RoomType, 1);
          EXPECT_EQ(t.BootAmount, 100);
          EXPECT_EQ(t.VariationType, 5);
          EXPECT_EQ(t.GameStatus, 2);
          EXPECT_EQ(t.PotAmount, 700);
          EXPECT_EQ(t.CurrentPlayerSitIndex, 3);
          EXPECT_EQ(t.TotalPlayer, 4);
          EXPECT_EQ(t.Tips, 2);
          // The times are floating point, so the half second survives; the counts and amounts
          // above are whole numbers.
          EXPECT_DOUBLE_EQ(t.LastDealerChangeTime, 12.5);
          EXPECT_DOUBLE_EQ(t.PlayerTurnTime, 20);
          EXPECT_DOUBLE_EQ(t.Timer, 7.25);
          ASSERT_EQ(t.UserData.size(), 2u);  // the entry that is no record is dropped
          // The third entry sent is now at index 1, because dropping the 7 moves the later ones
          // up. A position in this list is therefore not a seat number; SitIndex gives that.
          EXPECT_EQ(t.UserData[1]["UserId"], "2");
          ASSERT_TRUE(t.Joker);
          // The extra parentheses keep the comma inside the braces from splitting the macro's
          // arguments.
          EXPECT_EQ(*t.Joker, (WireCard{3, 14}));
          EXPECT_EQ(t.DealerId, 2);
          EXPECT_EQ(t.DealSitIndex, 1);
          ASSERT_TRUE(t.FamilyTabelDetail);
        }},
       {"fields missing", R"({"StatusCode":200,"Content":{"UserData":[]}})", true,
        [](const JoinAnswer& a) {
          EXPECT_EQ(a.Content.BootAmount, 0);
          // No joker is shown as an unset value, not as a card of suit 0 and value 0.
          EXPECT_FALSE(a.Content.Joker);
          EXPECT_FALSE(a.Content.FamilyTabelDetail);
        }},
       {"wrong types",
        R"({"StatusCode":200,"Content":{"UserData":[],"Timer":"7","Joker":{"Type":9},
            "FamilyTabelDetail":"x"}})",
        true,
        [](const JoinAnswer& a) {
          // A timer sent as the text "7" reads as 0, as a missing one does.
          EXPECT_DOUBLE_EQ(a.Content.Timer, 0);
          EXPECT_FALSE(a.Content.Joker);  // suit out of range
          // The family details are kept only when they are an object; a text leaves them unset.
          EXPECT_FALSE(a.Content.FamilyTabelDetail);
        }},
       {"table full", R"({"StatusCode":405,"Message":"Full"})", true,
        [](const JoinAnswer& a) { EXPECT_EQ(a.StatusCode, 405); }},
       {"no seats", R"({"StatusCode":200,"Content":{"RoomType":1}})", false},
       {"seats not a list", R"({"StatusCode":200,"Content":{"UserData":{"UserId":"1"}}})", false},
       {"content a list", R"({"StatusCode":200,"Content":[]})", false},
       {"not an object", R"(true)", false}});
}

// Unlike the join answer, these events have no required fields. A list that is missing or has the
// wrong type reads as empty, so a damaged push gives defaults instead of an error unless the body
// itself is not an object.
TEST(MessageReadersTest, RoundEvents) {
  RunCases<GameStatusChange>(
      ReadGameStatusChange,
      {{"good",
        R"({"GameStatus":1,"UserData":[{"SitIndex":2,"PlayerChips":900,"RoundTotal":3,
            "RoundWin":1,"JoiningAmount":1000,"SocketId":"s-2"},null],"DealUserId":"7",
            "DealSitIndex":2,"VariationType":4,"Joker":{"Type":1,"Value":2}})",
        true,
        [](const GameStatusChange& m) {
          EXPECT_EQ(m.GameStatus, 1);
          // The null entry is dropped, as entries that are not objects are in the other lists.
          ASSERT_EQ(m.UserData.size(), 1u);
          EXPECT_EQ(m.UserData[0].SitIndex, 2);
          EXPECT_EQ(m.UserData[0].PlayerChips, 900);
          EXPECT_EQ(m.UserData[0].RoundTotal, 3);
          EXPECT_EQ(m.UserData[0].RoundWin, 1);
          EXPECT_EQ(m.UserData[0].JoiningAmount, 1000);
          EXPECT_EQ(m.UserData[0].SocketId, "s-2");
          EXPECT_EQ(m.DealUserId, "7");
          EXPECT_EQ(m.DealSitIndex, 2);
          EXPECT_EQ(m.VariationType, 4);
          // Comparing the optional with a card directly also fails when the joker is unset, so no
          // separate check is needed.
          EXPECT_EQ(m.Joker, (WireCard{1, 2}));
        }},
       {"missing", R"({})", true,
        [](const GameStatusChange& m) {
          EXPECT_TRUE(m.UserData.empty());
          EXPECT_FALSE(m.Joker);
        }},
       {"wrong types", R"({"GameStatus":"2","UserData":"x","Joker":[1]})", true,
        [](const GameStatusChange& m) {
          EXPECT_EQ(m.GameStatus, 0);
          // The join answer refuses a UserData that is not a list; here it only leaves the list
          // empty.
          EXPECT_TRUE(m.UserData.empty());
          // A joker must be an object with its suit and value; a list holding a number doesn't
          // count as one.
          EXPECT_FALSE(m.Joker);
        }},
       {"not an object", R"([])", false}});
  RunCases<TurnChange>(
      ReadTurnChange, {{"good",
                        R"({"CurrentPlayerSitIndex":3,"CurrentPlayerId":"9","LastPlayerStatus":3,
            "LastPlayerAmount":200,"LastPlayerId":"8"})",
                        true,
                        [](const TurnChange& m) {
                          EXPECT_EQ(m.CurrentPlayerSitIndex, 3);
                          EXPECT_EQ(m.CurrentPlayerId, "9");
                          EXPECT_EQ(m.LastPlayerStatus, 3);
                          EXPECT_EQ(m.LastPlayerAmount, 200);
                          EXPECT_EQ(m.LastPlayerId, "8");
                        }},
                       {"missing", R"({"CurrentPlayerSitIndex":1})", true,
                        [](const TurnChange& m) { EXPECT_EQ(m.LastPlayerId, ""); }},
                       {"wrong types", R"({"CurrentPlayerSitIndex":"1","LastPlayerId":null})", true,
                        [](const TurnChange& m) {
                          // The text "1" becomes 0 and not 1. Since 0 may also be a real seat, the
                          // reader's result alone doesn't show that the field was bad.
                          EXPECT_EQ(m.CurrentPlayerSitIndex, 0);
                          // Null reads as the empty text, the same as a missing id, and not as the
                          // word "null".
                          EXPECT_EQ(m.LastPlayerId, "");
                        }},
                       {"not an object", R"(0)", false}});
  RunCases<PlayerStatusChange>(
      ReadPlayerStatusChange,
      {{"good", R"({"PlayerUserId":"5","PlayerStatus":2,"PlayerLastAmount":0})", true,
        [](const PlayerStatusChange& m) {
          EXPECT_EQ(m.PlayerUserId, "5");
          EXPECT_EQ(m.PlayerStatus, 2);
        }},
       {"missing", R"({})", true,
        [](const PlayerStatusChange& m) { EXPECT_EQ(m.PlayerUserId, ""); }},
       {"wrong types", R"({"PlayerStatus":[2]})", true,
        [](const PlayerStatusChange& m) { EXPECT_EQ(m.PlayerStatus, 0); }},
       {"not an object", R"("5")", false}});
  // The cards come under Result.baseCard in this event and under Result.cards in the round result
  // below, so the two readers can't share one field name.
  RunCases<ShowCards>(
      ReadShowCards,
      {{"good",
        R"({"Users":[{"UserId":"1","Result":{"baseCard":[{"Type":4,"Value":14},
            {"Type":4,"Value":13}],"handDetail":{"point":412}}},{"UserId":"2"}]})",
        true,
        [](const ShowCards& m) {
          ASSERT_EQ(m.Users.size(), 2u);
          EXPECT_EQ(m.Users[0].UserId, "1");
          ASSERT_EQ(m.Users[0].Result.baseCard.size(), 2u);
          EXPECT_EQ(m.Users[0].Result.baseCard[1], (WireCard{4, 13}));
          EXPECT_EQ(m.Users[0].Result.handDetail.point, 412);
          // The second user was sent without a Result and is kept, with no cards.
          EXPECT_TRUE(m.Users[1].Result.baseCard.empty());
        }},
       {"missing", R"({})", true, [](const ShowCards& m) { EXPECT_TRUE(m.Users.empty()); }},
       {"wrong types", R"({"Users":[{"Result":{"baseCard":"x","handDetail":[]}}]})", true,
        [](const ShowCards& m) {
          // Both parts of Result have the wrong type, yet the user stays in the list; only the
          // broken parts fall back to no cards and 0 points.
          ASSERT_EQ(m.Users.size(), 1u);
          EXPECT_TRUE(m.Users[0].Result.baseCard.empty());
          EXPECT_EQ(m.Users[0].Result.handDetail.point, 0);
        }},
       {"not an object", R"([])", false}});
  RunCases<RoundResult>(ReadRoundResult,
                        {{"good",
                          R"({"Users":[{"UserId":"1","WinAmount":1400,"Result":{"cards":[{"Type":2,
            "Value":5}],"handDetail":{"point":99}}}]})",
                          true,
                          [](const RoundResult& m) {
                            ASSERT_EQ(m.Users.size(), 1u);
                            EXPECT_EQ(m.Users[0].WinAmount, 1400);
                            // The outer braces make the list and the inner ones its single card,
                            // suit 2 and value 5.
                            EXPECT_EQ(m.Users[0].Result.cards, (std::vector<WireCard>{{2, 5}}));
                            EXPECT_EQ(m.Users[0].Result.handDetail.point, 99);
                          }},
                         {"missing", R"({"Users":[{}]})", true,
                          [](const RoundResult& m) { EXPECT_EQ(m.Users[0].WinAmount, 0); }},
                         {"wrong types", R"({"Users":{"UserId":"1"}})", true,
                          [](const RoundResult& m) { EXPECT_TRUE(m.Users.empty()); }},
                         {"not an object", R"(null)", false}});
}

TEST(MessageReadersTest, SideEvents) {
  RunCases<ChatMessage>(
      ReadChatMessage,
      {{"good", R"({"UserId":"3","MessageType":"TEXT","Message":"Hi\\nthere"})", true,
        [](const ChatMessage& m) {
          EXPECT_EQ(m.UserId, "3");
          EXPECT_EQ(m.MessageType, "TEXT");
          // The body holds an escaped backslash and an n. Parsing leaves those two characters, and
          // the reader turns them into a line break, so users of the struct need not do it again.
          EXPECT_EQ(m.Message, "Hi\nthere");
        }},
       {"missing", R"({"UserId":"3"})", true,
        [](const ChatMessage& m) { EXPECT_EQ(m.Message, ""); }},
       {"wrong types", R"({"MessageType":5,"Message":{}})", true,
        [](const ChatMessage& m) {
          // The number 5 is taken as the text "5", just as numeric ids are.
          EXPECT_EQ(m.MessageType, "5");
          EXPECT_EQ(m.Message, "");
        }},
       {"not an object", R"("Hi")", false}});
  RunCases<DealerChange>(
      ReadDealerChange,
      {{"good", R"({"UserId":"4","DealerId":2,"DealerPrice":500})", true,
        [](const DealerChange& m) {
          EXPECT_EQ(m.UserId, "4");
          EXPECT_EQ(m.DealerId, 2);
          EXPECT_EQ(m.DealerPrice, 500);
        }},
       {"missing", R"({})", true, [](const DealerChange& m) { EXPECT_EQ(m.DealerId, 0); }},
       {"wrong types", R"({"DealerPrice":"500"})", true,
        [](const DealerChange& m) { EXPECT_EQ(m.DealerPrice, 0); }},
       {"not an object", R"([2])", false}});
  // ReceiversSitIndex is filtered entry by entry when it is a list. Anything else, such as the
  // bare number 3, gives an empty list and not a list of one.
  RunCases<GiftUpdate>(
      ReadGiftUpdate,
      {{"good", R"({"SitIndex":1,"GiftId":6,"ReceiversSitIndex":[0,2,"3",4.0]})", true,
        [](const GiftUpdate& m) {
          EXPECT_EQ(m.SitIndex, 1);
          EXPECT_EQ(m.GiftId, 6);
          // The text "3" is dropped, while 4.0 counts as the whole number 4, so four entries sent
          // leave three.
          EXPECT_EQ(m.ReceiversSitIndex, (std::vector<std::int64_t>{0, 2, 4}));
        }},
       {"missing", R"({"GiftId":6})", true,
        [](const GiftUpdate& m) { EXPECT_TRUE(m.ReceiversSitIndex.empty()); }},
       {"wrong types", R"({"ReceiversSitIndex":3})", true,
        [](const GiftUpdate& m) { EXPECT_TRUE(m.ReceiversSitIndex.empty()); }},
       {"not an object", R"(6)", false}});
  // Data has to be a text. In the row with wrong types it is an object with a Data of its own, and
  // the reader gives the empty text instead of reaching one level deeper.
  RunCases<VoicePacket>(ReadVoicePacket, {{"good", R"({"UserId":"2","Data":"AAEC"})", true,
                                           [](const VoicePacket& m) {
                                             EXPECT_EQ(m.UserId, "2");
                                             EXPECT_EQ(m.Data, "AAEC");
                                           }},
                                          {"missing", R"({"UserId":"2"})", true,
                                           [](const VoicePacket& m) { EXPECT_EQ(m.Data, ""); }},
                                          {"wrong types", R"({"Data":{"Data":"x"}})", true,
                                           [](const VoicePacket& m) { EXPECT_EQ(m.Data, ""); }},
                                          {"not an object", R"("AAEC")", false}});
  RunCases<PlayerLeavePush>(
      ReadPlayerLeavePush,
      {{"good", R"({"UserId":"8"})", true,
        [](const PlayerLeavePush& m) { EXPECT_EQ(m.UserId, "8"); }},
       {"missing", R"({})", true, [](const PlayerLeavePush& m) { EXPECT_EQ(m.UserId, ""); }},
       {"not an object", R"([])", false}});
  // This push is kept whole as a record instead of being split into fields, so even a missing
  // SitIndex is left for the user of the record to handle.
  RunCases<PlayerJoinPush>(ReadPlayerJoinPush,
                           {{"good", R"({"UserId":"8","SitIndex":3})", true,
                             [](const PlayerJoinPush& m) { EXPECT_EQ(m.record["SitIndex"], 3); }},
                            {"not an object", R"([{"UserId":"8"}])", false}});
}

// The gift and spin answers must have a Content object once the status is a success, but a single
// balance missing from it reads as 0. A refusal is read without content and keeps the server's
// message.
TEST(MessageReadersTest, WalletAnswers) {
  RunCases<BalanceAnswer>(
      ReadGiftAnswer,
      {{"good", R"({"StatusCode":200,"Content":{"Silver":10,"Gold":20,"Diamonds":30}})", true,
        [](const BalanceAnswer& a) {
          EXPECT_EQ(a.Content.Silver, 10);
          EXPECT_EQ(a.Content.Gold, 20);
          EXPECT_EQ(a.Content.Diamonds, 30);
        }},
       {"missing", R"({"StatusCode":200,"Content":{"Silver":10}})", true,
        [](const BalanceAnswer& a) { EXPECT_EQ(a.Content.Gold, 0); }},
       {"wrong types", R"({"StatusCode":200,"Content":{"Silver":"10"}})", true,
        [](const BalanceAnswer& a) { EXPECT_EQ(a.Content.Silver, 0); }},
       {"refused", R"({"StatusCode":400,"Message":"Not enough"})", true,
        [](const BalanceAnswer& a) { EXPECT_EQ(a.Message, "Not enough"); }},
       {"content a list", R"({"StatusCode":200,"Content":[]})", false},
       {"not an object", R"([])", false}});
  // SpinCount is a plain number here and reads as 0 when missing, where the login answer leaves it
  // unset. The value true is not counted as 1.
  RunCases<SpinRewardAnswer>(
      ReadSpinRewardAnswer,
      {{"good",
        R"({"StatusCode":200,"Content":{"Diamonds":1,"Silver":2,"SpinResult":3,"SpinCount":4}})",
        true,
        [](const SpinRewardAnswer& a) {
          EXPECT_EQ(a.Content.SpinResult, 3);
          EXPECT_EQ(a.Content.SpinCount, 4);
        }},
       {"missing", R"({"StatusCode":200,"Content":{}})", true,
        [](const SpinRewardAnswer& a) { EXPECT_EQ(a.Content.Silver, 0); }},
       {"wrong types", R"({"StatusCode":200,"Content":{"SpinCount":true}})", true,
        [](const SpinRewardAnswer& a) { EXPECT_EQ(a.Content.SpinCount, 0); }},
       {"not an object", R"(1)", false}});
  RunCases<ReportAnswer>(ReadReportAnswer,
                         {{"good", R"({"StatusCode":200,"Message":"Reported"})", true,
                           [](const ReportAnswer& a) { EXPECT_EQ(a.Message, "Reported"); }},
                          {"missing", R"({})", true,
                           [](const ReportAnswer& a) {
                             // An empty object is still accepted as an answer: its status of 0
                             // marks it as no success, and the message falls back to the standard
                             // text.
                             EXPECT_EQ(a.StatusCode, 0);
                             EXPECT_EQ(a.Message, "Message Not Found");
                           }},
                          {"not an object", R"([])", false}});
}

TEST(MessageReadersTest, NoticesAndTheExchangeReplies) {
  RunCases<BalanceReply>(
      ReadConvertReply,
      {{"good",
        R"({"StatusCode":200,"Message":"ok","Content":{"Silver":10,"Gold":2,"Diamonds":0}})", true,
        [](const BalanceReply& r) {
          EXPECT_EQ(r.Silver, 10);
          // Zero was sent, so this is a real balance and not a missing one; the fields of this
          // reply are optional to keep the two apart.
          EXPECT_EQ(r.Diamonds, 0);
          EXPECT_TRUE(r.hasBalances());
        }},
       // A refusal carries what the server holds, or nothing: never zeros.
       {"refused with balances", R"({"StatusCode":400,"Message":"low","Content":{"Silver":5}})",
        true,
        [](const BalanceReply& r) {
          EXPECT_EQ(r.Silver, 5);
          // Only Silver was sent, so Gold stays unset and the caller can leave the balance it
          // shows unchanged. A success that names no balances at all is refused, since there would
          // be nothing to apply.
          EXPECT_FALSE(r.Gold.has_value());
        }},
       {"refused bare", R"({"StatusCode":500,"Message":"Busy"})", true,
        [](const BalanceReply& r) { EXPECT_FALSE(r.hasBalances()); }},
       {"success without balances", R"({"StatusCode":200})", false}});
  RunCases<LeaderboardAnswer>(
      ReadLeaderboardAnswer,
      {{"good",
        R"({"StatusCode":200,"Content":{"Silver":[{"UserId":7,"Name":"A","Silver":900,"Status":1},
            "junk",{"UserId":"8","Silver":"x"}],"Friends":[]}})",
        true,
        [](const LeaderboardAnswer& a) {
          // The text between the two records is dropped. The first UserId is a number and doesn't
          // cost that record its place.
          ASSERT_EQ(a.Content.Silver.size(), 2u);
          EXPECT_EQ(a.Content.Silver[0].Silver, 900);
          EXPECT_EQ(a.Content.Silver[0].Status, 1);
          // A bad amount lowers the row to 0 but doesn't remove it.
          EXPECT_EQ(a.Content.Silver[1].Silver, 0);
          EXPECT_TRUE(a.Content.Friends.empty());
        }},
       {"refused", R"({"StatusCode":403,"Message":"no"})", true,
        [](const LeaderboardAnswer& a) { EXPECT_FALSE(a.ok()); }},
       {"content a text", R"({"StatusCode":200,"Content":"x"})", false}});
  // The result is the list itself, with no status beside it. A success without a NewsList gives an
  // empty list, not an error.
  RunCases<std::vector<NewsItem>>(
      ReadNewsList,
      {{"sorted by id",
        R"({"StatusCode":200,"Content":{"NewsList":[{"NewsId":9,"Title":"n"},{"NewsId":3},
            {"NewsId":6,"Type":1,"Image":"http://x/o.png"}]}})",
        true,
        [](const std::vector<NewsItem>& n) {
          ASSERT_EQ(n.size(), 3u);
          // The ids arrive as 9, 3, 6 and come out as 3, 6, 9, so index 1 is the item with the
          // image and index 2 the one with the title.
          EXPECT_EQ(n[0].NewsId, 3);
          EXPECT_EQ(n[1].Type, 1);
          EXPECT_EQ(n[2].Title, "n");
        }},
       {"no list", R"({"StatusCode":200,"Content":{}})", true,
        [](const std::vector<NewsItem>& n) { EXPECT_TRUE(n.empty()); }},
       {"not an object", R"(null)", false}});
  RunCases<PushMessage>(
      ReadPushMessage,
      {{"good",
        R"({"Title":"T","Body":"B","Data":{"NotificationType":"FriendOnline","RoomId":12,
            "Deep":{"a":1},"Gone":null}})",
        true,
        [](const PushMessage& m) {
          EXPECT_EQ(m.Title, "T");
          EXPECT_EQ(m.Value("NotificationType"), "FriendOnline");
          // Values are handed out as text whatever they were sent as, so the number 12 becomes
          // "12".
          EXPECT_EQ(m.Value("RoomId"), "12");
          // Nested objects and nulls are left out, so Has answers false for both. Value gives the
          // empty text for a key that isn't there, as the row without Data shows.
          EXPECT_FALSE(m.Has("Deep"));
          EXPECT_FALSE(m.Has("Gone"));
        }},
       {"no data", R"({"Title":"T"})", true,
        [](const PushMessage& m) { EXPECT_EQ(m.Value("NotificationType"), ""); }},
       {"not an object", R"("x")", false}});
}

// The ad record is read in two steps: the answer keeps AdRewardDetail as raw JSON when it is an
// object, and ReadAdRewardDetail turns such an object into fields. A bad record therefore doesn't
// spoil the balances that come with it.
TEST(MessageReadersTest, VideoRewards) {
  RunCases<VideoRewardAnswer>(
      ReadVideoRewardAnswer,
      {{"good",
        R"({"StatusCode":200,"Content":{"Silver":5,"Gold":6,"Diamonds":7,"SpinCount":2,
            "AdRewardDetail":{"AdCount":1}}})",
        true,
        [](const VideoRewardAnswer& a) {
          EXPECT_EQ(a.Content.Silver, 5);
          EXPECT_EQ(a.Content.SpinCount, 2);
          ASSERT_TRUE(a.Content.AdRewardDetail);
          // Reading through the optional needs the assertion above; the member is still JSON here
          // and not yet a typed field.
          EXPECT_EQ((*a.Content.AdRewardDetail)["AdCount"], 1);
        }},
       {"no record", R"({"StatusCode":200,"Content":{"AdRewardDetail":[1]}})", true,
        [](const VideoRewardAnswer& a) { EXPECT_FALSE(a.Content.AdRewardDetail); }},
       {"refused", R"({"StatusCode":400,"Message":"later"})", true,
        [](const VideoRewardAnswer& a) { EXPECT_EQ(a.Message, "later"); }},
       {"not an object", R"(1)", false}});
  RunCases<AdRewardDetail>(
      ReadAdRewardDetail,
      {{"good",
        R"({"AdRemainingTime":3725.6,"AdCount":3,
            "AdList":[{"Silver":2000,"Diamonds":0},{"Silver":0,"Diamonds":5}]})",
        true,
        [](const AdRewardDetail& d) {
          // The remaining time keeps its fraction: 3725.6 is not cut to 3725.
          EXPECT_DOUBLE_EQ(d.AdRemainingTime, 3725.6);
          EXPECT_EQ(d.AdCount, 3);
          ASSERT_EQ(d.AdList.size(), 2u);
          EXPECT_EQ(d.AdList[1].Diamonds, 5);
        }},
       // A slot that is not an object is no slot; a time that is not a number
       // is no running period.
       {"broken parts", R"({"AdRemainingTime":"soon","AdList":[7,{"Silver":1},null]})", true,
        [](const AdRewardDetail& d) {
          EXPECT_EQ(d.AdRemainingTime, 0);
          EXPECT_EQ(d.AdCount, 0);
          // Two of the three entries are dropped, so a slot's index counts the usable slots and
          // not the positions in the server's list.
          ASSERT_EQ(d.AdList.size(), 1u);
          EXPECT_EQ(d.AdList[0].Silver, 1);
        }},
       {"no list", R"({"AdList":{"Silver":1}})", true,
        [](const AdRewardDetail& d) { EXPECT_TRUE(d.AdList.empty()); }},
       {"not an object", R"([])", false}});
}

}  // namespace
}  // namespace kalvora::protocol
