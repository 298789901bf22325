/*
 * Reads the session messages: the two standard answers that carry the player's state, the table
 * answers, which hold a bare room id, and the flat pushes. Login and player info share one helper
 * for their common part and add their own fields after it. Both table answers go through another
 * helper that differs only in the event named in the error.
 */
#include "protocol/messages/Session.h"

#include "protocol/EventName.h"

namespace kalvora::protocol {

namespace {

// Works on the base part of either content struct. Balances always get a number, while an optional
// value stays empty when the answer lacks it, so a holder can tell "not sent" from a real 0.
void ReadPlayerState(const Json& c, PlayerState& out) {
  out.Gold = GetLong(c, "Gold");
  out.Silver = GetLong(c, "Silver");
  out.Diamonds = GetLong(c, "Diamonds");
  out.SpinPrice = read::OptionalLong(c, "SpinPrice");
  out.SpinResult = read::OptionalLong(c, "SpinResult");
  out.SpinCount = read::OptionalLong(c, "SpinCount");
  out.SpinDayIndex = read::OptionalLong(c, "SpinDayIndex");
  // List alone would return an empty vector for a missing field too. Testing for an array first
  // keeps the cases apart: [] sets an empty list, while a missing or non-array field leaves the
  // optional unset.
  if (const Json* options = Field(c, "SpinOptions"); options && options->is_array()) {
    out.SpinOptions = read::List<SpinOption>(c, "SpinOptions", [](const Json& o) {
      return SpinOption{GetLong(o, "Value"), GetInt(o, "Type")};
    });
  }
  out.AdRewardDetail = read::OptionalObject(c, "AdRewardDetail");
}

}  // namespace

Read<LoginAnswer> ReadLoginAnswer(const Json& body) {
  return read::StandardAnswer<LoginContent>(
      EventName::LOGIN, body, true, [](const Json& c, LoginContent& out) -> std::string {
        ReadPlayerState(c, out);
        if (const Json* room = Field(c, "RoomId")) {
          // The type test must come first, because get_ref throws when the value is not a string.
          // A number such as 12 is refused here, not turned into text as read::Text would do.
          if (!room->is_string() || room->get_ref<const std::string&>().empty())
            return "RoomId is not a room id";
          out.RoomId = MyStr(*room);
        }
        out.DailyBonus = Has(c, "DailyBonus");
        return {};
      });
}

Read<PlayerInfoAnswer> ReadPlayerInfoAnswer(const Json& body) {
  return read::StandardAnswer<PlayerInfoContent>(
      EventName::GETUSERDETAIL, body, true,
      [](const Json& c, PlayerInfoContent& out) -> std::string {
        ReadPlayerState(c, out);
        out.IsAd = GetLong(c, "IsAd");
        return {};
      });
}

namespace {

// No status is looked at: the room id alone decides, so a refusal sent without one comes back as a
// read error and not as an answer.
Read<TableAnswer> ReadRoom(const Json& body, const char* event) {
  if (!body.is_object()) return Read<TableAnswer>::Fail(read::NotAnObject(event));
  const Json* room = Field(body, "RoomId");
  if (!room || !room->is_string() || room->get_ref<const std::string&>().empty())
    return Read<TableAnswer>::Fail(std::string(event) + ": no RoomId");
  return Read<TableAnswer>::Ok({MyStr(*room)});
}

}  // namespace

Read<TableAnswer> ReadTableAnswer(const Json& body) {
  return ReadRoom(body, EventName::REQUESTGAME);
}

Read<TableAnswer> ReadSwitchTableAnswer(const Json& body) {
  return ReadRoom(body, EventName::SWITCHTABLE);
}

Read<BalancePush> ReadBalancePush(const Json& body) {
  if (!body.is_object()) return Read<BalancePush>::Fail(read::NotAnObject(EventName::UPDATECHIPS));
  // Filled by position, and all three are integers, so a swapped pair would still compile. Keep
  // the order of the struct.
  return Read<BalancePush>::Ok(
      {GetLong(body, "Gold"), GetLong(body, "Silver"), GetLong(body, "Diamonds")});
}

Read<UnauthorizedPush> ReadUnauthorizedPush(const Json& body) {
  if (!body.is_object())
    return Read<UnauthorizedPush>::Fail(read::NotAnObject(EventName::UNAUTHORIZED));
  return Read<UnauthorizedPush>::Ok({read::Text(body, "Message")});
}

Read<SendToLobbyPush> ReadSendToLobbyPush(const Json& body) {
  if (!body.is_object())
    return Read<SendToLobbyPush>::Fail(read::NotAnObject(EventName::GOTOLOBBY));
  return Read<SendToLobbyPush>::Ok({Message(body)});
}

// Only a body that is not an object fails. A missing RoomId reads as empty text here, unlike in
// ReadRoom, so a successful read does not prove there is a table to open.
Read<Invitation> ReadInvitation(const Json& body) {
  if (!body.is_object())
    return Read<Invitation>::Fail(read::NotAnObject(EventName::ONINVITEFRIEND));
  Invitation out;
  out.RoomId = read::Text(body, "RoomId");
  out.RoomType = GetLong(body, "RoomType");
  out.RoomBootAmount = GetLong(body, "RoomBootAmount");
  out.CurrencyType = GetLong(body, "CurrencyType");
  out.UserId = read::Text(body, "UserId");
  out.PlayerName = read::Text(body, "PlayerName");
  out.PlayerGender = GetLong(body, "PlayerGender");
  out.PlayerAvatarIndex = GetLong(body, "PlayerAvatarIndex");
  out.ProfileType = GetLong(body, "ProfileType");
  out.ProfileImage = read::Text(body, "ProfileImage");
  out.FacebookId = read::Text(body, "FacebookId");
  return Read<Invitation>::Ok(std::move(out));
}

}  // namespace kalvora::protocol
