// The video-ad rewards: the period record the login, player-info and reward
// answers carry ("AdRewardDetail"), and the web service's reward answer
// ("getVideoRewards"). Field names are the wire's own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/Json.h"
#include "protocol/messages/Read.h"

namespace kalvora::protocol {

// One slot of the reward row: what collecting it pays.
struct AdReward {
  std::int64_t Silver = 0;
  std::int64_t Diamonds = 0;
};

// "AdRewardDetail". Missing numbers read 0; a missing or broken "AdList"
// reads as no slots (its elements that are not objects are left out).
struct AdRewardDetail {
  // Seconds until the period resets; 0 or less when none runs.
  double AdRemainingTime = 0;
  // Slots collected in the current period.
  std::int64_t AdCount = 0;
  std::vector<AdReward> AdList;
};

// The "getVideoRewards" answer content.
struct VideoRewardContent {
  std::int64_t Silver = 0;
  std::int64_t Gold = 0;
  std::int64_t Diamonds = 0;
  std::int64_t SpinCount = 0;
  // Absent when missing or not an object: the panel keeps its last data.
  std::optional<Json> AdRewardDetail;
};

using VideoRewardAnswer = Answer<VideoRewardContent>;

Read<AdRewardDetail> ReadAdRewardDetail(const Json& body);
// A success whose "Content" is not an object is an error (it would zero
// every balance).
Read<VideoRewardAnswer> ReadVideoRewardAnswer(const Json& body);

}  // namespace kalvora::protocol
