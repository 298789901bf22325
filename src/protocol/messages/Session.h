// The messages of the player's session on the game socket: the login and
// player-info answers, the table request, and the pushes the application
// controller handles (balances, forced logout, invitations). Field names are
// the wire's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Json.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// One slice of the spin wheel.
struct SpinOption {
  std::int64_t Value = 0;
  std::int32_t Type = 0;
};

// What the login and player-info answers both carry. Balances that are
// missing read 0; spin values that are missing are absent, and the holder
// keeps what it had.
struct PlayerState {
  std::int64_t Gold = 0;
  std::int64_t Silver = 0;
  std::int64_t Diamonds = 0;
  std::optional<std::int64_t> SpinPrice;
  std::optional<std::int64_t> SpinResult;
  std::optional<std::int64_t> SpinCount;
  std::optional<std::int64_t> SpinDayIndex;
  // Absent when the answer has no list (the wheel keeps its own).
  std::optional<std::vector<SpinOption>> SpinOptions;
  // The video-ad reward settings, kept whole for the reward widget; absent
  // when missing or not an object.
  std::optional<Json> AdRewardDetail;
};

// "PLAYER_LOGIN" answer content.
struct LoginContent : PlayerState {
  // Present when the player still sits at a running table. A "RoomId" that
  // is not a non-empty text makes the whole answer unreadable: it decides
  // where the player is sent.
  std::optional<std::string> RoomId;
  bool DailyBonus = false;  // whether the answer names one
};

// "GET_PLAYER_INFO" answer content.
struct PlayerInfoContent : PlayerState {
  std::int64_t IsAd = 0;
};

using LoginAnswer = Answer<LoginContent>;
using PlayerInfoAnswer = Answer<PlayerInfoContent>;

// "REQUEST_TABLE" and "SWITCH_TABLE" answers: the room to open. Not a
// standard response; a missing or empty "RoomId" is an error.
struct TableAnswer {
  std::string RoomId;
};

// "ON_UPDATE_PLAYER_CHIPS".
struct BalancePush {
  std::int64_t Gold = 0;
  std::int64_t Silver = 0;
  std::int64_t Diamonds = 0;
};

// "ON_UNAUTHORIZED_LOGIN": the text shown to the player ("" when missing).
struct UnauthorizedPush {
  std::string Message;
};

// "ON_SEND_PLAYER_TO_LOBBY": "Message Not Found" when missing.
struct SendToLobbyPush {
  std::string Message;
};

// "ON_INVITE_FRIEND", and the payload of an invitation link: the table and
// the player who invites.
struct Invitation {
  std::string RoomId;
  std::int64_t RoomType = 0;
  std::int64_t RoomBootAmount = 0;
  std::int64_t CurrencyType = 0;
  std::string UserId;  // the inviter
  std::string PlayerName;
  std::int64_t PlayerGender = 0;
  std::int64_t PlayerAvatarIndex = 0;
  std::int64_t ProfileType = 0;
  std::string ProfileImage;
  std::string FacebookId;
};

Read<LoginAnswer> ReadLoginAnswer(const Json& body);
Read<PlayerInfoAnswer> ReadPlayerInfoAnswer(const Json& body);
Read<TableAnswer> ReadTableAnswer(const Json& body);        // "REQUEST_TABLE"
Read<TableAnswer> ReadSwitchTableAnswer(const Json& body);  // "SWITCH_TABLE"
Read<BalancePush> ReadBalancePush(const Json& body);
Read<UnauthorizedPush> ReadUnauthorizedPush(const Json& body);
Read<SendToLobbyPush> ReadSendToLobbyPush(const Json& body);
Read<Invitation> ReadInvitation(const Json& body);

}  // namespace kalvora::protocol
