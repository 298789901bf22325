// The table player record: one seated player as the server describes them,
// an element of "UserData" in the join answer, the snapshot and the
// game-status events, and the whole body of a player-joined event. Also the
// round-start record a seat receives when a round begins.
//
// The readers follow the rules of messages/Read.h. A record must also have a
// "UserId" and an integral "SitIndex": without them it cannot be put on any
// seat (a record with an empty user id would seat nobody and look like an
// empty seat). Cards are held in place (at most three), so reading a record
// allocates nothing per card.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/Json.h"
#include "protocol/Response.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// Three cards at most, in the order sent.
struct HandCards {
  std::array<WireCard, 3> cards{};
  std::uint8_t count = 0;
  std::span<const WireCard> view() const { return {cards.data(), count}; }
  friend bool operator==(const HandCards&, const HandCards&) = default;
};

struct TablePlayer {
  std::string UserId;
  std::int64_t SitIndex = 0;
  std::string PlayerName;
  std::int64_t PlayerChips = 0;
  std::int64_t BlindCount = 0;
  std::int64_t RoundTotal = 0;
  std::int64_t RoundWin = 0;
  std::int64_t JoiningAmount = 0;
  std::string SocketId;
  std::int64_t PlayerGender = 0;
  std::int64_t PlayerAvatarIndex = 0;
  // 0 social-network picture of FacebookId, 1 built-in avatar, else ProfileImage.
  std::int64_t ProfileType = 0;
  std::string ProfileImage;
  std::string FacebookId;
  // Absent: the seat's gift display stays as it is.
  std::optional<std::int64_t> GiftId;
  std::int64_t PlayerStatus = 0;
  std::int64_t PlayerLastAmount = 0;
  // Sent for the local player only.
  HandCards Cards;
};

// The part of a round start that concerns one seat.
struct RoundStart {
  std::int64_t PlayerStatus = 0;
  std::int64_t BootAmount = 0;
  // The local player's three cards; empty for the other seats.
  HandCards PlayerCards;
};

Read<TablePlayer> ReadTablePlayer(const Json& body);
Read<RoundStart> ReadRoundStart(const Json& body);
// The cards of an array that read as cards, the first three; others skipped.
HandCards ReadHandCards(const Json* array);

}  // namespace kalvora::protocol
