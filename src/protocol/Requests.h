// One builder per request the client sends to the game server. Each writes
// its fields in the order the server's handlers were written against, so a
// body reads the same in every log. The builders only shape the body; the
// caller wraps it with SecureEncryptor::EncryptSendJson and emits it under
// the matching EventName.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"
#include "protocol/Response.h"

namespace kalvora::protocol::request {

// The four fields most table events carry, written in this order.
struct RoomFields {
  std::string RoomId;
  std::int64_t CurrencyType = 0;
  std::int64_t RoomType = 0;
  std::int64_t VariationType = 0;
};

// The local player's public picture and name, as other players see them.
struct PlayerCard {
  std::string UserId;
  std::string PlayerName;
  std::int32_t PlayerGender = 1;
  std::int32_t PlayerAvatarIndex = 0;
  std::int32_t ProfileType = 1;
  std::string ProfileImage;  // ProfileImageURL
  std::string FacebookId;    // SocialId
};

// UPDATE_PLAYER_STATUS codes.
inline constexpr std::int32_t kStatusForeground = 1;
inline constexpr std::int32_t kStatusBackground = 2;

// Player-status codes the client itself sends.
inline constexpr std::int32_t kPlayerStatusSideShowAccepted = 8;
inline constexpr std::int32_t kPlayerStatusSideShowRejected = 9;
inline constexpr std::int32_t kPlayerStatusDealerTip = 15;

Json PlayerLogin(std::string_view userId, std::string_view name, std::string_view deviceToken,
                 std::string_view facebookList);
Json UpdatePlayerStatus(std::string_view userId, std::int32_t status);
Json GetPlayerInfo(std::string_view userId);
Json RequestTable(std::string_view userId, std::int64_t roomType, std::int64_t bootAmount,
                  std::int64_t currencyType);
Json SwitchTable(std::string_view userId, std::int64_t roomType, std::string_view lastRoomId,
                 std::int64_t bootAmount, std::int64_t currencyType);

struct JoinTableFields {
  PlayerCard player;
  RoomFields room;
  std::int64_t PlayerGold = 0;
  std::int64_t PlayerSilver = 0;
  std::int64_t JoiningAmount = 0;  // CurrentCurrency
};
Json JoinTable(const JoinTableFields& fields);

Json LeaveTable(std::string_view userId, const RoomFields& room, std::int32_t status,
                std::int64_t lastAmount, std::int32_t sitIndex);

// CHANGE_PLAYER_STATUS from the action panel, and from the dealer tip.
Json ChangePlayerStatus(std::string_view userId, std::int32_t sitIndex, std::int32_t status,
                        std::int64_t lastAmount, const RoomFields& room, std::int32_t blindCount);
Json DealerTip(std::string_view userId, std::int64_t tip, const RoomFields& room);

struct SideShowAnswer {
  std::string UserId;
  std::int32_t SitIndex = 0;
  RoomFields room;
  bool accept = false;
  WireCard joker;  // the table joker; only written on accept
  std::int64_t LastAmount = 0;
  std::string SideShowUserId;
  std::int32_t SideShowSitIndex = 0;
};
Json SideshowResponse(const SideShowAnswer& answer);

Json SelectTableVariation(std::string_view userId, std::string_view roomId,
                          std::int64_t currencyType, std::int64_t roomType,
                          std::int32_t dealSitIndex, std::string_view dealPlayerUserId,
                          std::int64_t bootAmount, std::int64_t variationType);
Json ChangeTableDealer(std::string_view userId, const RoomFields& room, std::int64_t dealerId,
                       std::int64_t dealerPrice);

inline constexpr std::string_view kMessageTypeText = "TEXT";
inline constexpr std::string_view kMessageTypeQuick = "V_TEXT";

Json SendChatMessage(std::string_view userId, const RoomFields& room, std::string_view messageType,
                     std::string_view message);
Json SendPrivateChatMessage(std::string_view userId, const RoomFields& room,
                            std::string_view privateUserId, std::string_view privateSocketId,
                            std::string_view message);
Json ReportUser(std::string_view userId, std::string_view roomId, std::string_view reason,
                std::string_view reportUserId);
Json InviteBot(std::string_view userId, std::string_view roomId, std::int64_t bootAmount);
Json JoinVoiceChat(std::string_view userId, std::string_view roomId);
Json LeaveVoiceChat(std::string_view userId, std::string_view roomId);
// The voice packet travels in a `Data` field of its own, inside the envelope's.
Json SendVoice(std::string_view userId, std::string_view roomId, std::string_view packet);

Json SendGift(std::string_view userId, std::int32_t sitIndex, const RoomFields& room,
              std::int64_t giftId, std::int64_t giftPrice,
              const std::vector<std::string>& receiversUserId,
              const std::vector<std::int32_t>& receiversSitIndex);

Json GetOnlineFriends(std::string_view facebookList);
// Note the order: FacebookId comes before ProfileImage here, unlike JOIN_TABLE.
Json InviteFriendOnTable(const PlayerCard& player, std::string_view roomId, std::int64_t roomType,
                         std::int64_t currencyType, std::int64_t roomBootAmount,
                         std::string_view friendIdList);

Json GetFamilyTable(std::string_view userId);
inline constexpr std::int64_t kFamilySimpleRoom = 6;
inline constexpr std::int64_t kFamilyVariationRoom = 7;
Json CreateFamilyTable(std::string_view userId, std::string_view roomName, bool withVariations,
                       std::int64_t tableValidity, std::int64_t priceDiamond,
                       std::int64_t bootAmount, std::int64_t currencyType);
Json GetFamilyLeaderboard(std::string_view roomId);

Json GetSpinReward(std::string_view userId, std::int64_t spinResult, std::int64_t spinDayIndex,
                   std::int32_t type);
// Silver is diamonds × diamondPrice, held at the 64-bit limit rather than
// wrapped into a negative amount.
Json ConvertDiamondToChips(std::string_view userId, std::int64_t diamonds,
                           std::int64_t diamondPrice);
// The code is sent trimmed of surrounding white space.
Json RedeemCode(std::string_view userId, std::string_view code);

// Joins ids with "," as the FacebookList and FriendIdList fields expect.
std::string JoinIds(const std::vector<std::string>& ids);

}  // namespace kalvora::protocol::request
