// Components that react to the player: buttons, toggles, sliders, drop-down
// lists, scroll views, input fields, and the canvas group that fades and
// blocks a whole subtree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace kalvora::engine {

// A list of listeners. Add returns an id that Remove takes, since function
// objects cannot be compared.
template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    items_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  bool Remove(int id) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->first == id) {
        it = items_.erase(it);
        return true;
      }
    return false;
  }
  void RemoveAll() { items_.clear(); }
  size_t size() const { return items_.size(); }
  // A listener may add or remove listeners: a copy is invoked.
  void Invoke(Args... args) const {
    auto copy = items_;
    for (auto& [id, fn] : copy)
      if (fn) fn(args...);
  }

 private:
  std::vector<std::pair<int, Fn>> items_;
  int nextId_ = 0;
};

// Pointer positions are canvas points (y up).
struct PointerEvent {
  Vec2 position;
  Vec2 delta;
  int button = 0;
};

// Whatever takes pointer input. The input system finds the top-most element
// under the pointer and hands the event to the nearest handler at or above it.
class PointerHandler : public Component {
 public:
  bool interactable = true;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnScroll(const PointerEvent&, float /*amount*/) {}
  virtual bool WantsDrag() const { return false; }
  // True when interactable and no canvas group above forbids it.
  bool IsInteractable() const;
  void Configure(const nlohmann::json& p) override;
};

class Button : public PointerHandler {
 public:
  Listeners<> onClick;
  void OnPointerClick(const PointerEvent&) override;
  // What a click does, without a pointer (tests, keyboard).
  void Click();
  Component* CloneOnto(GameObject& target) const override;
};

class ToggleGroup;

class Toggle : public PointerHandler {
 public:
  Listeners<bool> onValueChanged;
  ToggleGroup* group = nullptr;
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  void OnPointerClick(const PointerEvent&) override;
  void SetGroup(ToggleGroup* g);
  void Configure(const nlohmann::json& p) override;
  void OnDestroy() override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  bool isOn_ = false;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void NotifyToggleOn(Toggle* t);
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  bool AnyTogglesOn() const;
  Toggle* ActiveToggle() const;
  void SetAllTogglesOff();
  const std::vector<Toggle*>& toggles() const { return toggles_; }
  void Configure(const nlohmann::json& p) override;
  void OnDestroy() override;

 private:
  std::vector<Toggle*> toggles_;
};

class Slider : public PointerHandler {
 public:
  Listeners<float> onValueChanged;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v) { value_ = Clamp(v); }
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
  void SetMinMax(float mn, float mx);
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool WantsDrag() const override { return true; }
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  float Clamp(float v) const;
  void FromPointer(const PointerEvent& e);
  float value_ = 0;
};

class Dropdown : public PointerHandler {
 public:
  Listeners<int> onValueChanged;
  std::vector<std::string> options;
  // Locked: shown but not changed by the player.
  bool locked = false;
  bool expanded = false;  // the list is open
  // The option the keyboard points at while the list is open (-1: none).
  int highlighted = -1;
  int value() const { return value_; }
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  std::string captionText() const;
  // The player picks an option from the open list.
  void Choose(int index);
  void OnPointerClick(const PointerEvent&) override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  int value_ = 0;
};

class ScrollRect : public PointerHandler {
 public:
  GameObject* content = nullptr;
  GameObject* viewport = nullptr;  // defaults to this element
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second
  Vec2 velocity;
  Listeners<Vec2> onValueChanged;
  Listeners<> onBeginDrag;
  Listeners<> onEndDrag;
  bool dragging() const { return dragging_; }

  // 0..1 per axis: 0 left/bottom, 1 right/top.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x);
  void SetVerticalNormalizedPosition(float y);
  void StopMovement() { velocity = {}; }
  // Scrolls as little as needed for item (in the content) to show whole in
  // the view, or its top when it is taller than the view.
  void ScrollIntoView(const GameObject* item);

  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(const PointerEvent& e, float amount) override;
  bool WantsDrag() const override { return true; }
  void Update() override;
  void BindReferences(ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;

 private:
  Vec2 ScrollRange() const;
  void MoveContent(Vec2 delta);
  bool dragging_ = false;
};

enum class ContentType {
  Standard,
  IntegerNumber,
  DecimalNumber,
  Alphanumeric,
  Name,
  Email,
  Password,
  Pin
};

class InputField : public PointerHandler {
 public:
  Listeners<const std::string&> onValueChanged;
  Listeners<const std::string&> onEndEdit;
  int characterLimit = 0;  // 0: none
  ContentType contentType = ContentType::Standard;
  std::string placeholder;
  bool readOnly = false;

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  void SetTextWithoutNotify(std::string t) { text_ = Filter(std::move(t)); }
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Typed text and editing keys, from the input system.
  void InsertText(std::string_view utf8);
  void Backspace();
  void Submit();
  // What is drawn: the text, dots for a password, or the placeholder.
  std::string displayText() const;

  void OnPointerClick(const PointerEvent&) override;
  void OnDisable() override;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;

 private:
  std::string Filter(std::string t) const;
  std::string text_;
  bool focused_ = false;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;
};

// The product of the alphas of every canvas group at or above go.
float EffectiveAlpha(const GameObject* go);
// False when a canvas group at or above go is not interactable.
bool GroupsAllowInteraction(const GameObject* go);
bool GroupsBlockRaycasts(const GameObject* go);

}  // namespace kalvora::engine
