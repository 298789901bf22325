// The answers of the social requests: the online friends to invite to a
// table, and the family tables with their options, creation and
// leaderboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Json.h"
#include "protocol/Response.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// One friend of "GET_ONLINE_FRIENDS".
struct OnlineFriend {
  std::string UserId;
  std::string Name;
  std::string SocketId;
  std::int64_t Silver = 0;
  std::int64_t Status = 0;  // non-zero: online
  std::int64_t ProfileType = 0;
  std::int64_t Gender = 0;
  std::int64_t AvatarIndex = 0;
  std::string FacebookId;
  std::string ProfileImage;
};

// A standard answer whose Content is the list of friends (no list: none).
struct OnlineFriendsAnswer {
  std::int64_t StatusCode = 0;
  std::string Message;
  std::vector<OnlineFriend> friends;
  bool ok() const { return StatusCode == kStatusSuccess; }
};
Read<OnlineFriendsAnswer> ReadOnlineFriendsAnswer(const Json& body);

// A family table as the list sends it and as the client builds it after a
// creation. Dates stay the server's texts; `created`/`expire` are their
// readings (EarliestDateTime when unreadable).
struct FamilyTableRecord {
  std::string RoomId;
  std::string CreaterId;
  std::string RoomName;
  std::int64_t RoomType = 6;
  std::int64_t BootAmount = 0;
  std::string Created, Expire;
  DateTime created = EarliestDateTime(), expire = EarliestDateTime();
  std::string Name;
  std::int64_t ProfileType = 0;
  std::int64_t Gender = 0;
  std::int64_t AvatarIndex = 0;
  std::string FacebookId;
  std::string ProfileImage;
  std::int64_t TotalPlayer = 0;
  std::int64_t IsExpire = 0;
};
FamilyTableRecord ReadFamilyTableRecord(const Json& object);

struct FamilyTableOption {
  std::int64_t TableValidity = 0;  // hours
  std::int64_t PriceDiamond = 0;
};

// "GET_FAMILY_TABLE": "TableOption" and "FamilyTabels" at the top.
struct FamilyTablesAnswer {
  std::vector<FamilyTableOption> TableOption;
  std::vector<FamilyTableRecord> FamilyTabels;
};
Read<FamilyTablesAnswer> ReadFamilyTablesAnswer(const Json& body);

// "CREATE_FAMILY_TABLE": the room and its times, and the balances after.
struct CreateFamilyAnswer {
  std::int64_t StatusCode = 0;
  std::string Message;
  std::string RoomId;
  std::string Created, Expire;
  std::int64_t Silver = 0;
  std::int64_t Diamonds = 0;
  bool ok() const { return StatusCode == kStatusSuccess && !RoomId.empty(); }
};
Read<CreateFamilyAnswer> ReadCreateFamilyAnswer(const Json& body);

struct FamilyLeaderboardEntry {
  std::string Name;
  std::int64_t Amount = 0;
  std::string PlayerId;
  std::int64_t Status = 0;  // 1: online
  std::int64_t ProfileType = 0;
  std::int64_t Gender = 0;
  std::int64_t AvatarIndex = 0;
  std::string FacebookId;
  std::string ProfileImage;
};
// "GET_FAMILY_LEADERBOARD": "Leaderboard" at the top, in the order sent.
struct FamilyLeaderboardAnswer {
  std::vector<FamilyLeaderboardEntry> Leaderboard;
};
Read<FamilyLeaderboardAnswer> ReadFamilyLeaderboardAnswer(const Json& body);

}  // namespace kalvora::protocol
