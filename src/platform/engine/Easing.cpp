/*
 * Turns linear progress into eased progress and looks curves up by name. Evaluate settles both
 * ends itself and hands only the open interval between them to Raw, which picks the formula; the
 * bounce cases share one piecewise helper. EaseFromName searches a constant table instead of the
 * switch, so a new curve needs an enumerator, a case in Raw and a table row. Nothing here keeps
 * state between calls.
 */
#include "platform/engine/Easing.h"

#include <cmath>
#include <numbers>

namespace kalvora::engine {

namespace {

constexpr float kBack = 1.70158f;  // the classic 10 % overshoot
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, each shifted to its own low point. They meet at 1: at t =
// 1/2.75 the first gives 7.5625 / 2.75² = 1 and the second 0.25 + 0.75 = 1.
float OutBounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

float InBounce(float t) {
  return 1 - OutBounce(1 - t);
}

float Raw(Ease e, float t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InBack:
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::InOutBack: {
      float u = t * 2;
      if (u < 1) return 0.5f * (u * u * ((kBackInOut + 1) * u - kBackInOut));
      u -= 2;
      return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
    }
    case Ease::InBounce:
      return InBounce(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half runs a full bounce at double speed and half height: t = 0.25 gives InBounce(0.5)
      // * 0.5 = 0.234375 * 0.5, about 0.117.
      return t < 0.5f ? InBounce(t * 2) * 0.5f : OutBounce(t * 2 - 1) * 0.5f + 0.5f;
    case Ease::InElastic: {
      float u = t - 1;
      return -std::pow(2.f, 10 * u) * std::sin((u - 0.075f) * (2 * kPi) / 0.3f);
    }
    case Ease::OutElastic:
      return std::pow(2.f, -10 * t) * std::sin((t - 0.075f) * (2 * kPi) / 0.3f) + 1;
    case Ease::InOutElastic: {
      float u = t * 2 - 1;
      // With s a quarter of the period p, the sine is -1 at u = 0, so both branches meet at 0.5.
      constexpr float p = 0.45f, s = p / 4;
      if (u < 0) return -0.5f * std::pow(2.f, 10 * u) * std::sin((u - s) * (2 * kPi) / p);
      return std::pow(2.f, -10 * u) * std::sin((u - s) * (2 * kPi) / p) * 0.5f + 1;
    }
  }
  // Reached only by a value outside the enumerators, which then eases linearly.
  return t;
}

struct Named {
  std::string_view name;
  Ease ease;
};
constexpr Named kNames[] = {
    {"Linear", Ease::Linear},
    {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic},
    {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},
    {"InBack", Ease::InBack},
    {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},
    {"InBounce", Ease::InBounce},
    {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},
    {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic},
    {"InOutElastic", Ease::InOutElastic},
};

}  // namespace

// The clamps make the ends exact: the OutElastic formula alone would give about 1.0005 at t = 1.
// In between, Back and Elastic curves can leave 0..1.
float Evaluate(Ease ease, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return Raw(ease, t);
}

// The match is exact and case-sensitive; on failure out keeps its old value.
bool EaseFromName(std::string_view name, Ease& out) {
  for (const auto& n : kNames) {
    if (n.name == name) {
      out = n.ease;
      return true;
    }
  }
  return false;
}

}  // namespace kalvora::engine
