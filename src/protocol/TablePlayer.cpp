/*
 * Turns the JSON records of table players and round starts into plain structs. A player is refused
 * only when the value is not an object or lacks a usable "UserId" or "SitIndex"; the other fields
 * are read leniently through Text and GetLong. Both readers pass their card lists to
 * ReadHandCards, which never fails and returns an empty hand when there is no array.
 */
#include "protocol/TablePlayer.h"

namespace kalvora::protocol {

namespace {

// `error` may be null, in which case the reason is dropped.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// A text field: "" when missing; a number is taken as its text (ids travel
// both ways on the wire).
std::string Text(const Json& object, std::string_view key) {
  const Json* value = Field(object, key);
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return MyStr(*value);
  // A boolean, a fraction, a list or an object reads as empty and does not fail the record.
  return {};
}

}  // namespace

// Entries that ReadCard refuses are skipped without leaving a gap: good, bad, good fills slots 0
// and 1 with a count of 2. Reading stops once the fixed array is full, so a longer list cannot
// write past it.
HandCards ReadHandCards(const Json* array) {
  HandCards hand;
  if (array == nullptr || !array->is_array()) return hand;
  for (const Json& item : *array) {
    if (hand.count == hand.cards.size()) break;
    if (auto card = ReadCard(item)) hand.cards[hand.count++] = *card;
  }
  return hand;
}

std::optional<TablePlayer> ReadTablePlayer(const Json& value, std::string* error) {
  if (!value.is_object()) {
    Fail(error, "a table player record is not an object");
    return std::nullopt;
  }
  // The type test rejects null, booleans and fractions, and the Text test then rejects an empty
  // string.
  const Json* id = Field(value, "UserId");
  if (id == nullptr || !(id->is_string() || id->is_number_integer()) ||
      Text(value, "UserId").empty()) {
    Fail(error, "a table player record has no \"UserId\"");
    return std::nullopt;
  }
  const Json* sit = Field(value, "SitIndex");
  if (sit == nullptr || !sit->is_number_integer()) {
    Fail(error, "a table player record has no integral \"SitIndex\"");
    return std::nullopt;
  }
  TablePlayer p;
  p.UserId = Text(value, "UserId");
  p.SitIndex = GetLong(value, "SitIndex");
  p.PlayerName = Text(value, "PlayerName");
  p.PlayerChips = GetLong(value, "PlayerChips");
  p.BlindCount = GetLong(value, "BlindCount");
  p.RoundTotal = GetLong(value, "RoundTotal");
  p.RoundWin = GetLong(value, "RoundWin");
  p.JoiningAmount = GetLong(value, "JoiningAmount");
  p.SocketId = Text(value, "SocketId");
  p.PlayerGender = GetLong(value, "PlayerGender");
  p.PlayerAvatarIndex = GetLong(value, "PlayerAvatarIndex");
  p.ProfileType = GetLong(value, "ProfileType");
  p.ProfileImage = Text(value, "ProfileImage");
  p.FacebookId = Text(value, "FacebookId");
  // Absent or null keeps the default that TablePlayer itself gives GiftId; -1 is the fallback only
  // for a value that is present.
  if (const Json* gift = Field(value, "GiftId"); gift != nullptr && !gift->is_null())
    p.GiftId = GetLong(value, "GiftId", -1);
  p.PlayerStatus = GetLong(value, "PlayerStatus");
  p.PlayerLastAmount = GetLong(value, "PlayerLastAmount");
  p.Cards = ReadHandCards(GetArray(value, "Cards"));
  return p;
}

std::optional<RoundStart> ReadRoundStart(const Json& value, std::string* error) {
  if (!value.is_object()) {
    Fail(error, "a round-start record is not an object");
    return std::nullopt;
  }
  RoundStart r;
  r.PlayerStatus = GetLong(value, "PlayerStatus");
  r.BootAmount = GetLong(value, "BootAmount");
  r.PlayerCards = ReadHandCards(GetArray(value, "PlayerCards"));
  return r;
}

}  // namespace kalvora::protocol
