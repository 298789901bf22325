// What keeps the player informed and ranked: the news list of the details
// document, the leaderboard answer of the web service, and the push messages
// the game server relays on the socket ("ON_PUSH_MESSAGE", the desktop's
// stand-in for a phone's push service). Field names are the wire's own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Json.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// One item of "NewsList".
struct NewsItem {
  std::int64_t NewsId = 0;
  std::string Title;
  std::string Detail;
  std::int64_t Type = 0;  // 1: an offer, with its picture
  std::string Image;
};

// The news of the details document: its "Content" "NewsList", sorted by
// "NewsId" ascending (equal ids keep the server's order). A document that is
// not an object is an error; one without a list (or not a success) reads as
// no news.
Read<std::vector<NewsItem>> ReadNewsList(const Json& detailsDocument);

// One row of either leaderboard list.
struct LeaderboardEntry {
  std::int64_t UserId = 0;
  std::string Name;
  std::int64_t Silver = 0;
  std::int64_t Status = 0;  // 1: online
  std::int64_t ProfileType = 1;
  std::int64_t Gender = 0;
  std::int64_t AvatarIndex = 0;
  std::string FacebookId;
  std::string ProfileImage;
};

struct LeaderboardContent {
  std::vector<LeaderboardEntry> Silver;   // the world, best first
  std::vector<LeaderboardEntry> Friends;  // empty: no friends who play
};

using LeaderboardAnswer = Answer<LeaderboardContent>;
// A success whose "Content" is not an object is an error (it would show an
// empty world as if the server had sent one).
Read<LeaderboardAnswer> ReadLeaderboardAnswer(const Json& body);

// A push message: its notification part and its data pairs (every value as
// text, as push services carry them).
struct PushMessage {
  std::string Title;
  std::string Body;
  std::map<std::string, std::string> Data;

  // The data value, "" when absent.
  std::string Value(const std::string& key) const {
    auto it = Data.find(key);
    return it == Data.end() ? std::string() : it->second;
  }
  bool Has(const std::string& key) const { return Data.count(key) != 0; }
};

// "ON_PUSH_MESSAGE": {"Title", "Body", "Data": {key: value}}. Data values
// that are structured are left out; at most 64 pairs are kept.
Read<PushMessage> ReadPushMessage(const Json& body);

}  // namespace kalvora::protocol

namespace kalvora::protocol {

// "CONVERT_DIAMOND_TO_CHIPS" and "REDEEM_CODE" as the currency popups need
// them: the balances of an object "Content" whatever the status (the server
// sends what it holds with a refusal too), and none without one, so that a
// refusal without balances never reads as balances of 0. A success without
// an object "Content" is an error.
struct BalanceReply {
  std::int64_t StatusCode = 0;
  std::string Message;
  std::optional<std::int64_t> Silver, Gold, Diamonds;

  bool ok() const { return StatusCode == kStatusSuccess; }
  bool hasBalances() const { return Silver || Gold || Diamonds; }
};
Read<BalanceReply> ReadConvertReply(const Json& body);
Read<BalanceReply> ReadRedeemReply(const Json& body);

}  // namespace kalvora::protocol
