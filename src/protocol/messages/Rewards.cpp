/*
 * Turns the video reward messages into plain structs. The period record is read straight from its
 * own object, while the web answer goes through the shared StandardAnswer and carries that record
 * as unread Json, to be read later as a separate step.
 */
#include "protocol/messages/Rewards.h"

#include <cmath>

namespace kalvora::protocol {

namespace {
constexpr const char* kVideoRewards = "getVideoRewards";
}

Read<AdRewardDetail> ReadAdRewardDetail(const Json& body) {
  if (!body.is_object()) return Read<AdRewardDetail>::Fail(read::NotAnObject("AdRewardDetail"));
  AdRewardDetail out;
  const double remaining = GetNumber(body, "AdRemainingTime");
  // A time that is not a finite number is no running period.
  out.AdRemainingTime = std::isfinite(remaining) ? remaining : 0;
  out.AdCount = GetLong(body, "AdCount");
  // Skipped elements close the gap: an object, a null and an object give two slots, the last at
  // index 1.
  out.AdList = read::List<AdReward>(body, "AdList", [](const Json& slot) {
    return AdReward{GetLong(slot, "Silver"), GetLong(slot, "Diamonds")};
  });
  return Read<AdRewardDetail>::Ok(std::move(out));
}

Read<VideoRewardAnswer> ReadVideoRewardAnswer(const Json& body) {
  // The content reader never fails by itself, so an error comes only from the shape checks in
  // StandardAnswer.
  return read::StandardAnswer<VideoRewardContent>(
      kVideoRewards, body, true, [](const Json& c, VideoRewardContent& out) -> std::string {
        out.Silver = GetLong(c, "Silver");
        out.Gold = GetLong(c, "Gold");
        out.Diamonds = GetLong(c, "Diamonds");
        out.SpinCount = GetLong(c, "SpinCount");
        out.AdRewardDetail = read::OptionalObject(c, "AdRewardDetail");
        return {};
      });
}

}  // namespace kalvora::protocol
