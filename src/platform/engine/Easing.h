// Easing curves (Penner's equations): t in 0..1 to eased progress, with
// Ease(e, 0) == 0 and Ease(e, 1) == 1 exactly.
#pragma once

#include <string_view>

namespace kalvora::engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
};

float Evaluate(Ease ease, float t);
// "OutBack", "InOutBounce" ...; false for an unknown name.
bool EaseFromName(std::string_view name, Ease& out);

}  // namespace kalvora::engine
