/*
 * Builds the JSON bodies of the game socket's requests, one function per body. Each chains calls
 * on a Body, which appends fields to an ordered object, and Done moves the finished object out to
 * the caller. The order of the calls is therefore the order of the fields on the wire, and it
 * differs between requests that look alike. Nothing here sends anything or picks the event name;
 * the caller pairs a body with its EventName. Values go in as given, except for a trimmed redeem
 * code and a capped diamond product.
 */
#include "protocol/Requests.h"

#include <limits>

namespace kalvora::protocol::request {

namespace {

// Fields are appended in call order; ordered JSON keeps that order on the wire.
class Body {
 public:
  // Copies the view, so the caller's text need not outlive the call. The returned reference lets
  // calls chain on a temporary Body, which lives until the end of the full expression; do not
  // store that reference. Giving a key twice would overwrite the value at its first place, not add
  // a second field.
  Body& Text(const char* key, std::string_view value) {
    json_[key] = std::string(value);
    return *this;
  }
  Body& Int(const char* key, std::int64_t value) {
    json_[key] = value;
    return *this;
  }
  // Writes the four room fields as one run, wherever in the chain it is called. A request that
  // needs them apart or in another order has to write them one by one, as SelectTableVariation
  // does.
  Body& Room(const RoomFields& room) {
    return Text("RoomId", room.RoomId)
        .Int("CurrencyType", room.CurrencyType)
        .Int("RoomType", room.RoomType)
        .Int("VariationType", room.VariationType);
  }
  // For arrays and other ready-made values; pass them with std::move to avoid a copy.
  Body& Value(const char* key, Json value) {
    json_[key] = std::move(value);
    return *this;
  }
  // Moves the object out, so it must be the last call on a Body.
  Json Done() { return std::move(json_); }

 private:
  Json json_ = Json::object();
};

// Returns a view into the argument, valid only as long as that text. For "  AB 12\n" the first
// kept index is 2 and the last 6, so 6 - 2 + 1 = 5 characters remain: "AB 12". All-blank text
// leaves early, since npos is no usable start for substr.
std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

Json PlayerLogin(std::string_view userId, std::string_view name, std::string_view deviceToken,
                 std::string_view facebookList) {
  // DeviceType is fixed at 0, and the device token travels under the key DeviceId.
  return Body()
      .Text("UserId", userId)
      .Int("DeviceType", 0)
      .Text("Name", name)
      .Text("DeviceId", deviceToken)
      .Text("FacebookList", facebookList)
      .Done();
}

Json UpdatePlayerStatus(std::string_view userId, std::int32_t status) {
  return Body().Text("UserId", userId).Int("Status", status).Done();
}

Json GetPlayerInfo(std::string_view userId) {
  return Body().Text("UserId", userId).Done();
}

Json RequestTable(std::string_view userId, std::int64_t roomType, std::int64_t bootAmount,
                  std::int64_t currencyType) {
  return Body()
      .Text("UserId", userId)
      .Int("RoomType", roomType)
      .Int("BootAmount", bootAmount)
      .Int("CurrencyType", currencyType)
      .Done();
}

// The body of RequestTable with LastRoomId in third place, between RoomType and BootAmount.
Json SwitchTable(std::string_view userId, std::int64_t roomType, std::string_view lastRoomId,
                 std::int64_t bootAmount, std::int64_t currencyType) {
  return Body()
      .Text("UserId", userId)
      .Int("RoomType", roomType)
      .Text("LastRoomId", lastRoomId)
      .Int("BootAmount", bootAmount)
      .Int("CurrencyType", currencyType)
      .Done();
}

// Joins three sources: the player's card, the room and the amounts of this join. RoundTotal and
// RoundWin are sent as 0 whatever the player has played.
Json JoinTable(const JoinTableFields& fields) {
  const PlayerCard& player = fields.player;
  return Body()
      .Text("UserId", player.UserId)
      .Room(fields.room)
      .Text("PlayerName", player.PlayerName)
      .Int("PlayerGender", player.PlayerGender)
      .Int("PlayerAvatarIndex", player.PlayerAvatarIndex)
      .Int("ProfileType", player.ProfileType)
      .Text("ProfileImage", player.ProfileImage)
      .Text("FacebookId", player.FacebookId)
      .Int("PlayerGold", fields.PlayerGold)
      .Int("PlayerSilver", fields.PlayerSilver)
      .Int("RoundTotal", 0)
      .Int("RoundWin", 0)
      .Int("JoiningAmount", fields.JoiningAmount)
      .Done();
}

// Here the room fields come before Status and LastAmount; ChangePlayerStatus puts them after.
Json LeaveTable(std::string_view userId, const RoomFields& room, std::int32_t status,
                std::int64_t lastAmount, std::int32_t sitIndex) {
  return Body()
      .Text("UserId", userId)
      .Room(room)
      .Int("Status", status)
      .Int("LastAmount", lastAmount)
      .Int("SitIndex", sitIndex)
      .Done();
}

// SitIndex comes second here but last in LeaveTable, and several parameters are plain integers, so
// swapped arguments compile without a word. Check the order at each call.
Json ChangePlayerStatus(std::string_view userId, std::int32_t sitIndex, std::int32_t status,
                        std::int64_t lastAmount, const RoomFields& room, std::int32_t blindCount) {
  return Body()
      .Text("UserId", userId)
      .Int("SitIndex", sitIndex)
      .Int("Status", status)
      .Int("LastAmount", lastAmount)
      .Room(room)
      .Int("BlindCount", blindCount)
      .Done();
}

// A status change in form: the tip goes as LastAmount, and the fixed Status marks it as a tip.
// Unlike ChangePlayerStatus it carries neither SitIndex nor BlindCount.
Json DealerTip(std::string_view userId, std::int64_t tip, const RoomFields& room) {
  return Body()
      .Text("UserId", userId)
      .Int("Status", kPlayerStatusDealerTip)
      .Int("LastAmount", tip)
      .Room(room)
      .Done();
}

Json SideshowResponse(const SideShowAnswer& answer) {
  // A named Body, because the fields in the middle depend on the answer and one chain could not
  // branch.
  Body body;
  body.Text("UserId", answer.UserId).Int("SitIndex", answer.SitIndex).Room(answer.room);
  // An accepted side show sends the joker's value and type ahead of Status. A refusal leaves both
  // keys out altogether, so answer.joker is not read then. The fields after the branch are the
  // same for both.
  if (answer.accept) {
    body.Int("JokerValue", answer.joker.Value)
        .Int("JokerType", answer.joker.Type)
        .Int("Status", kPlayerStatusSideShowAccepted);
  } else {
    body.Int("Status", kPlayerStatusSideShowRejected);
  }
  return body.Int("LastAmount", answer.LastAmount)
      .Text("SideShowUserId", answer.SideShowUserId)
      .Int("SideShowSitIndex", answer.SideShowSitIndex)
      .Done();
}

// Takes the room's values singly because the deal and boot fields stand between RoomType and
// VariationType, an order Room() cannot give.
Json SelectTableVariation(std::string_view userId, std::string_view roomId,
                          std::int64_t currencyType, std::int64_t roomType,
                          std::int32_t dealSitIndex, std::string_view dealPlayerUserId,
                          std::int64_t bootAmount, std::int64_t variationType) {
  return Body()
      .Text("UserId", userId)
      .Text("RoomId", roomId)
      .Int("CurrencyType", currencyType)
      .Int("RoomType", roomType)
      .Int("DealSitIndex", dealSitIndex)
      .Text("DealPlayerUserId", dealPlayerUserId)
      .Int("BootAmount", bootAmount)
      .Int("VariationType", variationType)
      .Done();
}

Json ChangeTableDealer(std::string_view userId, const RoomFields& room, std::int64_t dealerId,
                       std::int64_t dealerPrice) {
  return Body()
      .Text("UserId", userId)
      .Room(room)
      .Int("DealerId", dealerId)
      .Int("DealerPrice", dealerPrice)
      .Done();
}

// The caller chooses the message type, which goes before the text; in SendPrivateChatMessage it is
// fixed and goes after.
Json SendChatMessage(std::string_view userId, const RoomFields& room, std::string_view messageType,
                     std::string_view message) {
  return Body()
      .Text("UserId", userId)
      .Room(room)
      .Text("MessageType", messageType)
      .Text("Message", message)
      .Done();
}

// The receiver is named twice, by user id and by socket id, and the caller supplies both.
Json SendPrivateChatMessage(std::string_view userId, const RoomFields& room,
                            std::string_view privateUserId, std::string_view privateSocketId,
                            std::string_view message) {
  return Body()
      .Text("UserId", userId)
      .Room(room)
      .Text("PrivateUserId", privateUserId)
      .Text("PrivateSocketId", privateSocketId)
      .Text("Message", message)
      .Text("MessageType", kMessageTypeText)
      .Done();
}

// Takes four texts in a row. UserId goes first and ReportUserId last, so mixing up the two ids
// changes who is named under which key and no type check notices.
Json ReportUser(std::string_view userId, std::string_view roomId, std::string_view reason,
                std::string_view reportUserId) {
  return Body()
      .Text("UserId", userId)
      .Text("RoomId", roomId)
      .Text("Reason", reason)
      .Text("ReportUserId", reportUserId)
      .Done();
}

Json InviteBot(std::string_view userId, std::string_view roomId, std::int64_t bootAmount) {
  return Body().Text("UserId", userId).Text("RoomId", roomId).Int("BootAmount", bootAmount).Done();
}

Json JoinVoiceChat(std::string_view userId, std::string_view roomId) {
  return Body().Text("UserId", userId).Text("RoomId", roomId).Done();
}

// The same body as JoinVoiceChat, so only the event name tells the two apart.
Json LeaveVoiceChat(std::string_view userId, std::string_view roomId) {
  return Body().Text("UserId", userId).Text("RoomId", roomId).Done();
}

// The packet goes as a JSON string under Data. It has to be text already: DumpJson replaces bytes
// that are not valid UTF-8, which would alter raw binary data.
Json SendVoice(std::string_view userId, std::string_view roomId, std::string_view packet) {
  return Body().Text("UserId", userId).Text("RoomId", roomId).Text("Data", packet).Done();
}

Json SendGift(std::string_view userId, std::int32_t sitIndex, const RoomFields& room,
              std::int64_t giftId, std::int64_t giftPrice,
              const std::vector<std::string>& receiversUserId,
              const std::vector<std::int32_t>& receiversSitIndex) {
  // Starting from array() makes an empty list go out as [] and not as null. Ids stay strings and
  // seats stay numbers, each list in the order given; the caller keeps the two lists matched,
  // since they are filled independently.
  Json users = Json::array();
  for (const std::string& id : receiversUserId) users.push_back(id);
  Json seats = Json::array();
  for (const std::int32_t seat : receiversSitIndex) seats.push_back(seat);
  return Body()
      .Text("UserId", userId)
      .Int("SitIndex", sitIndex)
      .Room(room)
      .Int("GiftId", giftId)
      .Int("GiftPrice", giftPrice)
      .Value("ReceiversUserId", std::move(users))
      .Value("ReceiversSitIndex", std::move(seats))
      .Done();
}

// One of two bodies here without a UserId; the other is GetFamilyLeaderboard.
Json GetOnlineFriends(std::string_view facebookList) {
  return Body().Text("FacebookList", facebookList).Done();
}

// Sends the card's FacebookId before ProfileImage, the reverse of JoinTable, so the two runs of
// card fields cannot share a helper without changing the wire order. FriendIdList is a single
// text, not an array as in SendGift.
Json InviteFriendOnTable(const PlayerCard& player, std::string_view roomId, std::int64_t roomType,
                         std::int64_t currencyType, std::int64_t roomBootAmount,
                         std::string_view friendIdList) {
  return Body()
      .Text("UserId", player.UserId)
      .Text("PlayerName", player.PlayerName)
      .Int("PlayerGender", player.PlayerGender)
      .Int("PlayerAvatarIndex", player.PlayerAvatarIndex)
      .Int("ProfileType", player.ProfileType)
      .Text("FacebookId", player.FacebookId)
      .Text("ProfileImage", player.ProfileImage)
      .Text("RoomId", roomId)
      .Int("RoomType", roomType)
      .Int("CurrencyType", currencyType)
      .Int("RoomBootAmount", roomBootAmount)
      .Text("FriendIdList", friendIdList)
      .Done();
}

Json GetFamilyTable(std::string_view userId) {
  return Body().Text("UserId", userId).Done();
}

// The flag is not sent as such: it selects one of two RoomType values.
Json CreateFamilyTable(std::string_view userId, std::string_view roomName, bool withVariations,
                       std::int64_t tableValidity, std::int64_t priceDiamond,
                       std::int64_t bootAmount, std::int64_t currencyType) {
  return Body()
      .Text("UserId", userId)
      .Text("RoomName", roomName)
      .Int("RoomType", withVariations ? kFamilyVariationRoom : kFamilySimpleRoom)
      .Int("TableValidity", tableValidity)
      .Int("PriceDiamond", priceDiamond)
      .Int("BootAmount", bootAmount)
      .Int("CurrencyType", currencyType)
      .Done();
}

Json GetFamilyLeaderboard(std::string_view roomId) {
  return Body().Text("RoomId", roomId).Done();
}

// Type goes last and is the one 32-bit argument; Int widens it, so the JSON number looks no
// different.
Json GetSpinReward(std::string_view userId, std::int64_t spinResult, std::int64_t spinDayIndex,
                   std::int32_t type) {
  return Body()
      .Text("UserId", userId)
      .Int("SpinResult", spinResult)
      .Int("SpinDayIndex", spinDayIndex)
      .Int("Type", type)
      .Done();
}

Json ConvertDiamondToChips(std::string_view userId, std::int64_t diamonds,
                           std::int64_t diamondPrice) {
  std::int64_t silver = 0;
  // Silver is the product, so 50 diamonds at a price of 200 send 10000. Plain signed
  // multiplication would be undefined on overflow; the builtin reports it instead.
  if (__builtin_mul_overflow(diamonds, diamondPrice, &silver)) {
    // On overflow the sign comes from the operands, and the result is held at the nearest limit:
    // the largest value times 2 stays the maximum, times -2 becomes the minimum. A zero operand
    // cannot overflow, so it never gets here.
    const bool negative = (diamonds < 0) != (diamondPrice < 0);
    silver = negative ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
  }
  return Body().Text("UserId", userId).Int("Diamonds", diamonds).Int("Silver", silver).Done();
}

// Blanks around a typed or pasted code are cut, while inner ones and letter case stay as they are.
Json RedeemCode(std::string_view userId, std::string_view code) {
  return Body().Text("UserId", userId).Text("Code", TrimSpace(code)).Done();
}

// {"12", "7"} gives "12,7", and an empty list gives "". Commas inside an id are not escaped, so
// ids must not contain any.
std::string JoinIds(const std::vector<std::string>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += ids[i];
  }
  return text;
}

}  // namespace kalvora::protocol::request
