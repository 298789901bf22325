#include "ui/ValueNavigator.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Properties.h"

namespace kalvora::QV {

namespace {
const bool kRegistered = [] {
  engine::ComponentRegistry::Register<ValueNavigator>("QV.ValueNavigator");
  return true;
}();
}  // namespace

void ValueNavigator::SetValue(int64_t value) {
  if (value < _min || value > _max) return;
  _value = value;
  Redraw();
  if (onValueChanged) onValueChanged();
}

void ValueNavigator::SetMin(int64_t min) {
  _min = min;
  SetValue(_value);
  Redraw();
}

void ValueNavigator::SetMax(int64_t max) {
  _max = max;
  SetValue(_value);
  Redraw();
}

void ValueNavigator::setupValueNavigator(int64_t minimum, int64_t maximum,
                                         std::function<void()> onChangeAction) {
  onValueChanged = nullptr;
  SetMin(minimum);
  SetMax(maximum);
  onValueChanged = std::move(onChangeAction);
  SetValue(minimum);
}

// A step whose result does not fit in 64 bits would be far outside any range
// the picker is given, so it is treated like any other step out of range.
void ValueNavigator::OnPlus() {
  int64_t sum = 0, product = 0;
  if (__builtin_add_overflow(_value, static_cast<int64_t>(incrementNum), &sum)) return;
  if (__builtin_mul_overflow(sum, static_cast<int64_t>(multiplyNum), &product)) return;
  SetValue(product);
}

// Integer division rounds towards zero; a multiplier of 0 has no inverse
// step, so the minus button then does nothing rather than divide by zero.
void ValueNavigator::OnMinus() {
  int64_t diff = 0;
  if (multiplyNum == 0) return;
  if (__builtin_sub_overflow(_value, static_cast<int64_t>(incrementNum), &diff)) return;
  if (multiplyNum == -1 && diff == INT64_MIN) return;
  SetValue(diff / multiplyNum);
}

std::string ValueNavigator::DisplayText() const {
  return preFixString + ExtentionMethods::FormatAmount(_value) + postFixString;
}

void ValueNavigator::Redraw() {
  if (valueText) valueText->SetText(DisplayText());
}

void ValueNavigator::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("valueText", valueText);
  b.Bind("plusBtn", plusBtn);
  b.Bind("minusBtn", minusBtn);
}

void ValueNavigator::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "preFixString", preFixString);
  ui::ReadProperty(p, "postFixString", postFixString);
  ui::ReadProperty(p, "incrementNum", incrementNum);
  ui::ReadProperty(p, "multiplyNum", multiplyNum);
  ui::ReadProperty(p, "min", _min);
  ui::ReadProperty(p, "max", _max);
  ui::ReadProperty(p, "value", _value);
}

void ValueNavigator::Awake() {
  if (plusBtn) {
    plusBtn->onClick.RemoveAll();
    plusBtn->onClick.Add([self = refAs<ValueNavigator>()] {
      if (self) self->OnPlus();
    });
  }
  if (minusBtn) {
    minusBtn->onClick.RemoveAll();
    minusBtn->onClick.Add([self = refAs<ValueNavigator>()] {
      if (self) self->OnMinus();
    });
  }
  Redraw();
}

}  // namespace kalvora::QV
