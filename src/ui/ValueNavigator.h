// The plus/minus number picker: a value kept inside a range, drawn with a
// prefix and a suffix, stepped by the two buttons. With the defaults the plus
// button doubles the value and the minus button halves it; a step that would
// leave the range does nothing.
//
// Scene properties: "preFixString", "postFixString", "incrementNum",
// "multiplyNum", "value", "min", "max". References: "valueText", "plusBtn",
// "minusBtn".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora::QV {

class ValueNavigator : public engine::Component {
 public:
  engine::Text* valueText = nullptr;
  std::string preFixString;
  std::string postFixString;
  int32_t incrementNum = 0;
  int32_t multiplyNum = 2;
  engine::Button* plusBtn = nullptr;
  engine::Button* minusBtn = nullptr;
  std::function<void()> onValueChanged;

  int64_t _value = 1;
  int64_t _min = 1;
  int64_t _max = 1;

  int64_t Value() const { return _value; }
  // A value outside Min..Max is ignored: nothing changes, no event.
  void SetValue(int64_t value);
  int64_t Min() const { return _min; }
  void SetMin(int64_t min);
  int64_t Max() const { return _max; }
  void SetMax(int64_t max);

  void setupValueNavigator(int64_t minimum, int64_t maximum, std::function<void()> onChangeAction);
  void OnPlus();
  void OnMinus();
  // prefix + the value with digit grouping + suffix.
  std::string DisplayText() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;

 private:
  void Redraw();
};

}  // namespace kalvora::QV
