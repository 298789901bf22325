/*
 * Reads the messages of a running table, from the snapshot on joining to turns, cards, results,
 * chat, gifts and voice. Joining is the one standard answer with a status; the pushes are flat
 * objects, refused only when the body is not an object. Small helpers find cards, hand points and
 * result records, and turn missing parts into empty values so that the readers need no checks of
 * their own. Player records in the join messages are kept as Json and not read here.
 */
#include "protocol/messages/Table.h"

#include "protocol/EventName.h"

namespace kalvora::protocol {

namespace {

// Wraps the shared error text in the failed Read of the wanted type, so the guards below fit on
// one line. It has the same name as the helper in namespace read, which is why that one is called
// with its qualifier.
template <class T>
Read<T> NotAnObject(const char* event) {
  return Read<T>::Fail(read::NotAnObject(event));
}

// An empty result covers both a missing field and a value ReadCard can't read; callers can't tell
// the two apart.
std::optional<WireCard> Card(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  return field ? ReadCard(*field) : std::nullopt;
}

std::vector<WireCard> Cards(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  return field ? ReadCards(*field) : std::vector<WireCard>{};
}

// The points sit one level down, in "handDetail". Without that object the hand gets 0, the same as
// a hand sent with 0 points.
HandPoint Point(const Json& result) {
  const Json* detail = GetObject(result, "handDetail");
  return {detail ? GetLong(*detail, "point") : 0};
}

// Returns a reference, so the fallback has to be static: a local object would be gone when the
// caller reads it. The other case points into the body, so use the result only while the body
// lives, as the element readers below do.
const Json& Result(const Json& user) {
  static const Json kEmpty = Json::object();
  const Json* result = GetObject(user, "Result");
  return result ? *result : kEmpty;
}

}  // namespace

// On a status other than success the snapshot stays at its defaults and the read still succeeds,
// so callers must check ok() before drawing a table from it.
Read<JoinAnswer> ReadJoinAnswer(const Json& body) {
  return read::StandardAnswer<TableSnapshot>(
      EventName::JOINROOM, body, true, [](const Json& c, TableSnapshot& out) -> std::string {
        const Json* users = Field(c, "UserData");
        // This is the one field that can fail the content. An empty list passes; a missing one is
        // refused, since it would look like a table with nobody seated.
        if (!users || !users->is_array()) return "UserData is not a list";
        for (const Json& record : *users)
          if (record.is_object()) out.UserData.push_back(record);
        // From here on a missing field falls back to its default and does not spoil the answer.
        // The times are read with GetNumber and not GetLong, which keeps fractions of a second.
        out.RoomType = GetLong(c, "RoomType");
        out.BootAmount = GetLong(c, "BootAmount");
        out.CurrencyType = GetLong(c, "CurrencyType");
        out.VariationType = GetLong(c, "VariationType");
        out.GameStatus = GetLong(c, "GameStatus");
        out.PotAmount = GetLong(c, "PotAmount");
        out.CurrentPlayerSitIndex = GetLong(c, "CurrentPlayerSitIndex");
        out.TotalPlayer = GetLong(c, "TotalPlayer");
        out.Tips = GetLong(c, "Tips");
        out.LastDealerChangeTime = GetNumber(c, "LastDealerChangeTime");
        out.PlayerTurnTime = GetNumber(c, "PlayerTurnTime");
        out.Timer = GetNumber(c, "Timer");
        out.Joker = Card(c, "Joker");
        out.DealerId = GetLong(c, "DealerId");
        out.DealSitIndex = GetLong(c, "DealSitIndex");
        out.FamilyTabelDetail = read::OptionalObject(c, "FamilyTabelDetail");
        return {};
      });
}

// The whole body is handed on as the player's record, so nothing inside it is checked at this
// point.
Read<PlayerJoinPush> ReadPlayerJoinPush(const Json& body) {
  if (!body.is_object()) return NotAnObject<PlayerJoinPush>(EventName::ONPLAYERJOIN);
  return Read<PlayerJoinPush>::Ok({body});
}

Read<PlayerLeavePush> ReadPlayerLeavePush(const Json& body) {
  if (!body.is_object()) return NotAnObject<PlayerLeavePush>(EventName::ONPLAYERLEAVE);
  return Read<PlayerLeavePush>::Ok({read::Text(body, "UserId")});
}

Read<GameStatusChange> ReadGameStatusChange(const Json& body) {
  if (!body.is_object()) return NotAnObject<GameStatusChange>(EventName::ONUPDATEGAMESTATUS);
  GameStatusChange out;
  out.GameStatus = GetLong(body, "GameStatus");
  out.UserData = read::List<StatusSeat>(body, "UserData", [](const Json& u) {
    // Filled by position, with five integers in a row: a new or moved member of StatusSeat must be
    // matched here, or the values land in the wrong members without a compile error.
    return StatusSeat{GetLong(u, "SitIndex"),      GetLong(u, "PlayerChips"),
                      GetLong(u, "RoundTotal"),    GetLong(u, "RoundWin"),
                      GetLong(u, "JoiningAmount"), read::Text(u, "SocketId")};
  });
  out.DealUserId = read::Text(body, "DealUserId");
  out.DealSitIndex = GetLong(body, "DealSitIndex");
  out.VariationType = GetLong(body, "VariationType");
  out.Joker = Card(body, "Joker");
  // The round start fields lie in the same body as the status. If they can't be read, roundStart
  // keeps its default and the status change is still delivered.
  if (auto start = ReadRoundStart(body)) out.roundStart = *start;
  return Read<GameStatusChange>::Ok(std::move(out));
}

Read<TurnChange> ReadTurnChange(const Json& body) {
  if (!body.is_object()) return NotAnObject<TurnChange>(EventName::ONTURNCHANGE);
  // The order follows the struct: the seat and id of the player whose turn it is, then the status,
  // amount and id of the one who played last.
  return Read<TurnChange>::Ok({GetLong(body, "CurrentPlayerSitIndex"),
                               read::Text(body, "CurrentPlayerId"),
                               GetLong(body, "LastPlayerStatus"), GetLong(body, "LastPlayerAmount"),
                               read::Text(body, "LastPlayerId")});
}

Read<PlayerStatusChange> ReadPlayerStatusChange(const Json& body) {
  if (!body.is_object()) return NotAnObject<PlayerStatusChange>(EventName::ONPLAYERSTATUSUPDATE);
  return Read<PlayerStatusChange>::Ok({read::Text(body, "PlayerUserId"),
                                       GetLong(body, "PlayerStatus"),
                                       GetLong(body, "PlayerLastAmount")});
}

Read<ShowCards> ReadShowCards(const Json& body) {
  if (!body.is_object()) return NotAnObject<ShowCards>(EventName::ONSHOWCARDS);
  ShowCards out;
  out.Users = read::List<ShownUser>(body, "Users", [](const Json& u) {
    const Json& result = Result(u);
    // A shown hand is taken from "baseCard", while the round result below takes "cards". The two
    // messages use different keys, so the readers can't share one. A user without a "Result" gets
    // no cards and 0 points but stays in the list.
    return ShownUser{read::Text(u, "UserId"), {Cards(result, "baseCard"), Point(result)}};
  });
  return Read<ShowCards>::Ok(std::move(out));
}

Read<RoundResult> ReadRoundResult(const Json& body) {
  if (!body.is_object()) return NotAnObject<RoundResult>(EventName::ONSHOWRESULT);
  RoundResult out;
  out.Users = read::List<ResultUser>(body, "Users", [](const Json& u) {
    const Json& result = Result(u);
    // WinAmount comes from the user object itself; only the hand comes from the nested "Result".
    return ResultUser{
        read::Text(u, "UserId"), GetLong(u, "WinAmount"), {Cards(result, "cards"), Point(result)}};
  });
  return Read<RoundResult>::Ok(std::move(out));
}

Read<ChatMessage> ReadChatMessage(const Json& body) {
  if (!body.is_object()) return NotAnObject<ChatMessage>(EventName::ONCHATMESSAGERECEIVE);
  return Read<ChatMessage>::Ok(
      {read::Text(body, "UserId"), read::Text(body, "MessageType"), read::Text(body, "Message")});
}

Read<DealerChange> ReadDealerChange(const Json& body) {
  if (!body.is_object()) return NotAnObject<DealerChange>(EventName::ONCHANGEDEALER);
  return Read<DealerChange>::Ok(
      {read::Text(body, "UserId"), GetLong(body, "DealerId"), GetLong(body, "DealerPrice")});
}

// Receivers are seat indexes in the order sent. Elements that are not integers drop out, so the
// list may be shorter than the one in the message, or empty.
Read<GiftUpdate> ReadGiftUpdate(const Json& body) {
  if (!body.is_object()) return NotAnObject<GiftUpdate>(EventName::ON_GIFT_UPDATE);
  return Read<GiftUpdate>::Ok({GetLong(body, "SitIndex"), GetLong(body, "GiftId"),
                               read::LongList(body, "ReceiversSitIndex")});
}

// A packet without "Data" still reads, with empty text, so the receiver has to cope with having
// nothing to play.
Read<VoicePacket> ReadVoicePacket(const Json& body) {
  if (!body.is_object()) return NotAnObject<VoicePacket>(EventName::ON_VOICE_RECEIVE);
  return Read<VoicePacket>::Ok({read::Text(body, "UserId"), read::Text(body, "Data")});
}

}  // namespace kalvora::protocol
