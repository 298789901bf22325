// The messages of a table: the join snapshot and the events of a round and
// of the table's side (chat, gifts, dealer, voice). Field names are the
// wire's own. The table player record (the entries of "UserData") is read by
// the seat's own reader; the snapshot and the join push keep those entries
// whole for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Json.h"
#include "protocol/Response.h"
#include "protocol/messages/Read.h"
#include "protocol/messages/TablePlayer.h"

namespace kalvora::protocol {

// "JOIN_TABLE" answer content: the whole table.
struct TableSnapshot {
  std::int64_t RoomType = 0;
  std::int64_t BootAmount = 0;
  std::int64_t CurrencyType = 0;
  std::int64_t VariationType = 0;
  std::int64_t GameStatus = 0;
  std::int64_t PotAmount = 0;
  std::int64_t CurrentPlayerSitIndex = 0;
  std::int64_t TotalPlayer = 0;
  std::int64_t Tips = 0;
  double LastDealerChangeTime = 0;
  double PlayerTurnTime = 0;
  double Timer = 0;
  // The table player records, each an object (other entries are dropped).
  // Required: a snapshot without this list cannot seat anyone.
  std::vector<Json> UserData;
  std::optional<WireCard> Joker;
  std::int64_t DealerId = 0;
  std::int64_t DealSitIndex = 0;
  // On family tables.
  std::optional<Json> FamilyTabelDetail;
};

using JoinAnswer = Answer<TableSnapshot>;

// "ON_PLAYER_JOIN_TABLE": one table player record, kept whole for the seat.
struct PlayerJoinPush {
  Json record;
};

// "ON_PLAYER_LEAVE_TABLE".
struct PlayerLeavePush {
  std::string UserId;
};

// One seat's money in "ON_GAME_STATUS_CHANGE", matched to seats by SitIndex.
struct StatusSeat {
  std::int64_t SitIndex = 0;
  std::int64_t PlayerChips = 0;
  std::int64_t RoundTotal = 0;
  std::int64_t RoundWin = 0;
  std::int64_t JoiningAmount = 0;
  std::string SocketId;
};

// "ON_GAME_STATUS_CHANGE".
struct GameStatusChange {
  std::int64_t GameStatus = 0;
  std::vector<StatusSeat> UserData;
  std::string DealUserId;
  std::int64_t DealSitIndex = 0;
  std::int64_t VariationType = 0;
  std::optional<WireCard> Joker;
  // On status 2, what every seat starts the round with: the boot, and the
  // viewer's own three cards.
  RoundStart roundStart;
};

// "ON_PLAYER_TURN_CHANGE".
struct TurnChange {
  std::int64_t CurrentPlayerSitIndex = 0;
  std::string CurrentPlayerId;
  std::int64_t LastPlayerStatus = 0;
  std::int64_t LastPlayerAmount = 0;
  std::string LastPlayerId;
};

// "ON_PLAYER_STATUS_CHANGE".
struct PlayerStatusChange {
  std::string PlayerUserId;
  std::int64_t PlayerStatus = 0;
  std::int64_t PlayerLastAmount = 0;
};

// The hand part of a shown or final hand.
struct HandPoint {
  std::int64_t point = 0;
};

// "ON_SHOW_PLAYER_CARD".
struct ShownHand {
  std::vector<WireCard> baseCard;
  HandPoint handDetail;
};
struct ShownUser {
  std::string UserId;
  ShownHand Result;
};
struct ShowCards {
  std::vector<ShownUser> Users;
};

// "ON_RESULT".
struct FinalHand {
  std::vector<WireCard> cards;
  HandPoint handDetail;
};
struct ResultUser {
  std::string UserId;
  std::int64_t WinAmount = 0;  // above 0 for a winner
  FinalHand Result;
};
struct RoundResult {
  std::vector<ResultUser> Users;
};

// "ON_CHAT_MESSAGE_RECEIVE". MessageType "TEXT" (typed) or "V_TEXT" (a
// quick phrase's id in Message).
struct ChatMessage {
  std::string UserId;
  std::string MessageType;
  std::string Message;
};

// "ON_TABLE_DEALER_CHANGE".
struct DealerChange {
  std::string UserId;  // who paid
  std::int64_t DealerId = 0;
  std::int64_t DealerPrice = 0;
};

// "ON_GIFT_UPDATE".
struct GiftUpdate {
  std::int64_t SitIndex = 0;  // the sender
  std::int64_t GiftId = 0;
  std::vector<std::int64_t> ReceiversSitIndex;
};

// "ON_VOICE_RECEIVE": one voice packet.
struct VoicePacket {
  std::string UserId;
  std::string Data;
};

Read<JoinAnswer> ReadJoinAnswer(const Json& body);
Read<PlayerJoinPush> ReadPlayerJoinPush(const Json& body);
Read<PlayerLeavePush> ReadPlayerLeavePush(const Json& body);
Read<GameStatusChange> ReadGameStatusChange(const Json& body);
Read<TurnChange> ReadTurnChange(const Json& body);
Read<PlayerStatusChange> ReadPlayerStatusChange(const Json& body);
Read<ShowCards> ReadShowCards(const Json& body);
Read<RoundResult> ReadRoundResult(const Json& body);
Read<ChatMessage> ReadChatMessage(const Json& body);
Read<DealerChange> ReadDealerChange(const Json& body);
Read<GiftUpdate> ReadGiftUpdate(const Json& body);
Read<VoicePacket> ReadVoicePacket(const Json& body);

}  // namespace kalvora::protocol
