#include "rules/HandDetail.h"

#include <array>

namespace kalvora::rules {

namespace {

struct Band {
  float start;
  float end;
};

constexpr std::array<Band, 6> kBands = {{
    {0.0f, 0.4f},
    {0.4f, 0.6f},
    {0.6f, 0.77f},
    {0.77f, 0.87f},
    {0.87f, 0.97f},
    {0.97f, 1.0f},
}};

constexpr std::array<std::string_view, 6> kNames = {"HighCard", "Pair",         "Color",
                                                    "Sequence", "PureSequence", "Trail"};
constexpr std::array<std::string_view, 6> kDescriptions = {"High Card", "Pair",          "Color",
                                                           "Sequence",  "Pure Sequence", "Trail"};

bool InRange(HandType type) {
  const auto i = static_cast<std::int32_t>(type);
  return i >= 0 && i < static_cast<std::int32_t>(kBands.size());
}

}  // namespace

std::string_view HandTypeName(HandType type) {
  return InRange(type) ? kNames[static_cast<std::size_t>(type)] : std::string_view();
}

std::string_view HandTypeDescription(HandType type) {
  return InRange(type) ? kDescriptions[static_cast<std::size_t>(type)] : std::string_view();
}

float HandDetail::getLuckStartOnHandType(HandType handType) {
  return InRange(handType) ? kBands[static_cast<std::size_t>(handType)].start : 0.0f;
}

float HandDetail::getLuckRangeOnHandType(HandType handType) {
  if (!InRange(handType)) return 0.0f;
  const Band& band = kBands[static_cast<std::size_t>(handType)];
  return band.end - band.start;
}

void HandDetail::calculateLuckOnHandType() {
  const float start = getLuckStartOnHandType(handType);
  const float width = getLuckRangeOnHandType(handType);
  // Widened so that a point far outside the bands cannot overflow.
  const std::int64_t offset =
      static_cast<std::int64_t>(point) - static_cast<std::int64_t>(handType) * 3000;
  luck = start + static_cast<float>(offset) * width / 3000.0f;
}

}  // namespace kalvora::rules
