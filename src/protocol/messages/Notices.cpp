/*
 * Reads balance replies, the news list, leaderboard answers and push messages from JSON into typed
 * results. Each reader refuses a body that is not an object, while optional parts that are missing
 * mostly leave empty fields. Convert and redeem replies share one reader and differ only in the
 * event name used in error texts.
 */
#include "protocol/messages/Notices.h"

#include <algorithm>

#include "protocol/EventName.h"

namespace kalvora::protocol {

namespace {

constexpr std::size_t kMaxPushPairs = 64;

LeaderboardEntry ReadEntry(const Json& e) {
  LeaderboardEntry out;
  out.UserId = GetLong(e, "UserId");
  out.Name = read::Text(e, "Name");
  out.Silver = GetLong(e, "Silver");
  out.Status = GetLong(e, "Status");
  out.ProfileType = GetLong(e, "ProfileType", 1);
  out.Gender = GetLong(e, "Gender");
  out.AvatarIndex = GetLong(e, "AvatarIndex");
  out.FacebookId = read::Text(e, "FacebookId");
  out.ProfileImage = read::Text(e, "ProfileImage");
  return out;
}

Read<BalanceReply> ReadBalanceReply(const Json& body, const char* event) {
  if (!body.is_object()) return Read<BalanceReply>::Fail(read::NotAnObject(event));
  BalanceReply reply;
  reply.StatusCode = StatusCode(body);
  reply.Message = Message(body);
  // Balances are taken before the status matters, so a refusal keeps those it carries. A refusal
  // without "Content" is still a successful read, with all three balances unset.
  if (const Json* c = Field(body, "Content"); c && c->is_object()) {
    reply.Silver = read::OptionalLong(*c, "Silver");
    reply.Gold = read::OptionalLong(*c, "Gold");
    reply.Diamonds = read::OptionalLong(*c, "Diamonds");
  } else if (reply.ok()) {
    // A success must say what the balances now are.
    return Read<BalanceReply>::Fail(std::string(event) +
                                    ": a success whose Content is not an object");
  }
  return Read<BalanceReply>::Ok(std::move(reply));
}

}  // namespace

Read<BalanceReply> ReadConvertReply(const Json& body) {
  return ReadBalanceReply(body, EventName::CONVERTDIAMOND);
}

Read<BalanceReply> ReadRedeemReply(const Json& body) {
  return ReadBalanceReply(body, EventName::REDEEM_CODE);
}

Read<std::vector<NewsItem>> ReadNewsList(const Json& document) {
  using R = Read<std::vector<NewsItem>>;
  if (!document.is_object()) return R::Fail(read::NotAnObject("NewsList"));
  std::vector<NewsItem> items;
  const Json* content = Field(document, "Content");
  // A refused document and one without a "Content" object both give an empty list, not an error.
  if (StatusCode(document) != kStatusSuccess || !content || !content->is_object())
    return R::Ok(std::move(items));
  items = read::List<NewsItem>(*content, "NewsList", [](const Json& n) {
    return NewsItem{GetLong(n, "NewsId"), read::Text(n, "Title"), read::Text(n, "Detail"),
                    GetLong(n, "Type"), read::Text(n, "Image")};
  });
  // The sort is stable, so ids 5, 3, 3 become 3, 3, 5 with the two 3s in the order they arrived.
  std::stable_sort(items.begin(), items.end(),
                   [](const NewsItem& a, const NewsItem& b) { return a.NewsId < b.NewsId; });
  return R::Ok(std::move(items));
}

Read<LeaderboardAnswer> ReadLeaderboardAnswer(const Json& body) {
  // Both lists share ReadEntry, and nothing here sorts them, so the ranking rests on the order of
  // the received rows.
  return read::StandardAnswer<LeaderboardContent>(
      "LeaderBoard", body, true, [](const Json& c, LeaderboardContent& out) -> std::string {
        out.Silver = read::List<LeaderboardEntry>(c, "Silver", ReadEntry);
        out.Friends = read::List<LeaderboardEntry>(c, "Friends", ReadEntry);
        return {};
      });
}

Read<PushMessage> ReadPushMessage(const Json& body) {
  if (!body.is_object())
    return Read<PushMessage>::Fail(read::NotAnObject(EventName::ONPUSHMESSAGE));
  PushMessage out;
  out.Title = read::Text(body, "Title");
  out.Body = read::Text(body, "Body");
  if (const Json* data = Field(body, "Data"); data && data->is_object()) {
    // The limit counts pairs kept, not pairs seen: of 70 entries with 10 nulls, the other 60 all
    // fit.
    for (auto it = data->begin(); it != data->end() && out.Data.size() < kMaxPushPairs; ++it) {
      // Nulls are dropped along with objects and lists, so Has() is false for such a key instead
      // of Value() returning a made-up text.
      if (it->is_null() || it->is_structured()) continue;
      out.Data.emplace(it.key(), MyStr(*it));
    }
  }
  return Read<PushMessage>::Ok(std::move(out));
}

}  // namespace kalvora::protocol
