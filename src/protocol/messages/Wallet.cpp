/*
 * Reads the wallet answers, mostly by handing read::StandardAnswer an event name and a small
 * lambda that copies the content, where an empty returned string means no error. ReadGiftReply
 * goes its own way, because it must keep the balances of a refusal as well as those of a success.
 */
#include "protocol/messages/Wallet.h"

#include "protocol/EventName.h"

namespace kalvora::protocol {

namespace {

Read<BalanceAnswer> ReadBalances(const Json& body, const char* event) {
  return read::StandardAnswer<BalanceContent>(
      event, body, true, [](const Json& c, BalanceContent& out) -> std::string {
        // Filled by position, so the order must match BalanceContent; two swapped members would
        // still compile, all being 64-bit integers.
        out = {GetLong(c, "Silver"), GetLong(c, "Gold"), GetLong(c, "Diamonds")};
        return {};
      });
}

}  // namespace

Read<BalanceAnswer> ReadGiftAnswer(const Json& body) {
  return ReadBalances(body, EventName::SEND_GIFT);
}

// Any object body succeeds here, whatever its status code. Without an object "Content" the
// balances stay unset, which callers can tell from balances of 0.
Read<GiftReply> ReadGiftReply(const Json& body) {
  if (!body.is_object()) return Read<GiftReply>::Fail(read::NotAnObject(EventName::SEND_GIFT));
  GiftReply reply;
  reply.StatusCode = protocol::StatusCode(body);
  reply.Message = protocol::Message(body);
  if (const Json* c = Field(body, "Content"); c && c->is_object())
    reply.balances =
        BalanceContent{GetLong(*c, "Silver"), GetLong(*c, "Gold"), GetLong(*c, "Diamonds")};
  return Read<GiftReply>::Ok(std::move(reply));
}

Read<SpinRewardAnswer> ReadSpinRewardAnswer(const Json& body) {
  return read::StandardAnswer<SpinRewardContent>(
      EventName::GET_SPIN_REWARD, body, true,
      [](const Json& c, SpinRewardContent& out) -> std::string {
        out = {GetLong(c, "Diamonds"), GetLong(c, "Silver"), GetLong(c, "SpinResult"),
               GetLong(c, "SpinCount")};
        return {};
      });
}

Read<ReportAnswer> ReadReportAnswer(const Json& body) {
  return read::StandardAnswer<NoContent>(EventName::REPORTUSER, body, false,
                                         [](const Json&, NoContent&) { return std::string(); });
}

}  // namespace kalvora::protocol
