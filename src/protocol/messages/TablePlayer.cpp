/*
 * Turns one seat's JSON into fixed structs. Both record readers reject a body that is not an
 * object, and ReadTablePlayer also stops at a missing user id or seat index before it fills the
 * other fields. Card lists from either record go through ReadHandCards, which never fails: a bad
 * list only yields fewer cards.
 */
#include "protocol/messages/TablePlayer.h"

namespace kalvora::protocol {

namespace {

// Errors name the record as the message lists name it.
constexpr const char* kRecord = "UserData record";

}  // namespace

// A null or non-array argument gives an empty hand. The count moves only when an item reads as a
// card, so the filled places stay contiguous for view(): of five items whose second is unreadable,
// the first, third and fourth are kept, and the loop stops before it could write past the array.
HandCards ReadHandCards(const Json* array) {
  HandCards hand;
  if (array == nullptr || !array->is_array()) return hand;
  for (const Json& item : *array) {
    if (hand.count == hand.cards.size()) break;
    if (auto card = ReadCard(item)) hand.cards[hand.count++] = *card;
  }
  return hand;
}

Read<TablePlayer> ReadTablePlayer(const Json& body) {
  if (!body.is_object()) return Read<TablePlayer>::Fail(read::NotAnObject(kRecord));
  TablePlayer p;
  p.UserId = read::Text(body, "UserId");
  if (p.UserId.empty()) return Read<TablePlayer>::Fail(std::string(kRecord) + ": no \"UserId\"");
  // The type is checked before the value is taken, so 2 passes while 2.5 or "2" fails the whole
  // record.
  const Json* sit = Field(body, "SitIndex");
  if (sit == nullptr || !sit->is_number_integer())
    return Read<TablePlayer>::Fail(std::string(kRecord) + ": no integral \"SitIndex\"");
  p.SitIndex = GetLong(body, "SitIndex");
  p.PlayerName = read::Text(body, "PlayerName");
  p.PlayerChips = GetLong(body, "PlayerChips");
  p.BlindCount = GetLong(body, "BlindCount");
  p.RoundTotal = GetLong(body, "RoundTotal");
  p.RoundWin = GetLong(body, "RoundWin");
  p.JoiningAmount = GetLong(body, "JoiningAmount");
  p.SocketId = read::Text(body, "SocketId");
  p.PlayerGender = GetLong(body, "PlayerGender");
  p.PlayerAvatarIndex = GetLong(body, "PlayerAvatarIndex");
  p.ProfileType = GetLong(body, "ProfileType");
  p.ProfileImage = read::Text(body, "ProfileImage");
  p.FacebookId = read::Text(body, "FacebookId");
  p.GiftId = read::OptionalLong(body, "GiftId");
  p.PlayerStatus = GetLong(body, "PlayerStatus");
  p.PlayerLastAmount = GetLong(body, "PlayerLastAmount");
  p.Cards = ReadHandCards(GetArray(body, "Cards"));
  return Read<TablePlayer>::Ok(std::move(p));
}

Read<RoundStart> ReadRoundStart(const Json& body) {
  if (!body.is_object()) return Read<RoundStart>::Fail(read::NotAnObject("RoundStart record"));
  RoundStart r;
  r.PlayerStatus = GetLong(body, "PlayerStatus");
  r.BootAmount = GetLong(body, "BootAmount");
  r.PlayerCards = ReadHandCards(GetArray(body, "PlayerCards"));
  return Read<RoundStart>::Ok(std::move(r));
}

}  // namespace kalvora::protocol
