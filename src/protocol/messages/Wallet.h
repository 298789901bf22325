// Answers that move money: gifts, the spin reward, diamonds to chips, codes
// redeemed; and the report answer, which carries only its message. All are
// standard responses; a success whose "Content" is not an object is an error
// (it would set every balance to 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Json.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// "SEND_GIFT" answer content.
struct BalanceContent {
  std::int64_t Silver = 0;
  std::int64_t Gold = 0;
  std::int64_t Diamonds = 0;
};

// "GET_SPIN_REWARD" answer content.
struct SpinRewardContent {
  std::int64_t Diamonds = 0;
  std::int64_t Silver = 0;
  std::int64_t SpinResult = 0;
  std::int64_t SpinCount = 0;
};

using BalanceAnswer = Answer<BalanceContent>;
using SpinRewardAnswer = Answer<SpinRewardContent>;
using ReportAnswer = Answer<NoContent>;

Read<BalanceAnswer> ReadGiftAnswer(const Json& body);  // "SEND_GIFT"

// "SEND_GIFT" as the gift popup needs it: a refusal carries the balances the
// server holds in its "Content", which the client takes over.
struct GiftReply {
  std::int64_t StatusCode = 0;
  std::string Message;
  std::optional<BalanceContent> balances;  // from an object "Content"

  bool ok() const { return StatusCode == kStatusSuccess; }
};
Read<GiftReply> ReadGiftReply(const Json& body);
// "CONVERT_DIAMOND_TO_CHIPS" and "REDEEM_CODE": ReadConvertReply and
// ReadRedeemReply (Notices.h).
Read<SpinRewardAnswer> ReadSpinRewardAnswer(const Json& body);
Read<ReportAnswer> ReadReportAnswer(const Json& body);

}  // namespace kalvora::protocol
