// The reference for the benchmark: the hand rules written the first way that
// comes to mind, with copies into vectors, std::sort, a map of counts and a
// string built for every hand. It exists to be measured against, and to
// check that the fast evaluators give the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/Card.h"

namespace kalvora::bench {

struct NaiveResult {
  int point = 0;
  int handType = 0;
  std::string description;
  float luck = 0.0f;
  std::vector<rules::Card> cards;  // as played, ascending
};

std::optional<NaiveResult> NaiveEvaluate(const std::vector<rules::Card>& given,
                                         std::int64_t variation, std::optional<rules::Card> joker);

}  // namespace kalvora::bench
