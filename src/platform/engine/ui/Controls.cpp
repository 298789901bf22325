/*
 * Runs the interactive UI controls. Pointer handlers first ask IsInteractable, which combines the
 * control's own flag with the canvas groups found by walking up the parents, then go through a
 * setter that corrects the value and invokes the listeners only when it changed. Configure and the
 * WithoutNotify setters write the stored value with no event. Toggles and their group hold raw
 * pointers to each other, so both sides unlink on destruction. A scroll view turns drags into a
 * velocity that Update plays out after release, and an input field shares its focus state with the
 * InputSystem.
 */
#include "platform/engine/ui/Controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/ui/PropertyReader.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora::engine {

// ---------------------------------------------------------- canvas groups ---

template <class F>
static bool AnyGroup(const GameObject* go, F pred) {
  // The walk starts at go itself and skips disabled groups, so switching a CanvasGroup off removes
  // its effect on the subtree.
  for (const GameObject* g = go; g; g = g->parent())
    if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->enabled() && pred(*cg)) return true;
  return false;
}

// Nested groups multiply: a group at 0.5 inside another at 0.5 gives 0.25. With no enabled group
// the result is 1.
float EffectiveAlpha(const GameObject* go) {
  float a = 1;
  for (const GameObject* g = go; g; g = g->parent())
    if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->enabled()) a *= cg->alpha;
  return a;
}
bool GroupsAllowInteraction(const GameObject* go) {
  return !AnyGroup(go, [](const CanvasGroup& c) { return !c.interactable; });
}
bool GroupsBlockRaycasts(const GameObject* go) {
  return AnyGroup(go, [](const CanvasGroup& c) { return !c.blocksRaycasts; });
}

void CanvasGroup::Configure(const nlohmann::json& p) {
  ReadProperty(p, "alpha", alpha);
  ReadProperty(p, "interactable", interactable);
  ReadProperty(p, "blocksRaycasts", blocksRaycasts);
}
Component* CanvasGroup::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<CanvasGroup>();
  c->alpha = alpha;
  c->interactable = interactable;
  c->blocksRaycasts = blocksRaycasts;
  return c;
}

// --------------------------------------------------------------- handlers ---

bool PointerHandler::IsInteractable() const {
  // Three conditions must hold: the handler's own flag, being active and enabled, and no enabled
  // group at or above it with interactable off.
  return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}
void PointerHandler::Configure(const nlohmann::json& p) {
  ReadProperty(p, "interactable", interactable);
}

void Button::OnPointerClick(const PointerEvent&) {
  Click();
}
void Button::Click() {
  if (IsInteractable()) onClick.Invoke();
}
// The onClick listeners are not copied, so whoever clones a button has to add them to the clone.
Component* Button::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Button>();
  c->interactable = interactable;
  return c;
}

// ---------------------------------------------------------------- toggles ---

void Toggle::SetIsOn(bool on) {
  if (group && !on && isOn_ && !group->allowSwitchOff) {
    // The last one on in a group stays on unless the group allows none.
    bool other = false;
    for (auto* t : group->toggles())
      if (t != this && t->isOn()) other = true;
    // Refused without an event. Code that wants the group empty regardless uses SetAllTogglesOff,
    // which does not come through here.
    if (!other) return;
  }
  if (on == isOn_) return;
  isOn_ = on;
  // The group switches the others off, with their events, before this toggle's own event, so a
  // listener here already sees it as the only one on.
  if (on && group) group->NotifyToggleOn(this);
  onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

// Leaves the old group before joining the new one. A toggle that is on when it joins switches off
// the others there; null just leaves.
void Toggle::SetGroup(ToggleGroup* g) {
  if (group) group->Unregister(this);
  group = g;
  if (group) {
    group->Register(this);
    if (isOn_) group->NotifyToggleOn(this);
  }
}

// Writes isOn_ directly: no event is sent and the group is not told.
void Toggle::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  ReadProperty(p, "isOn", isOn_);
}

// The group keeps raw pointers, so a destroyed toggle must take itself off the list.
void Toggle::OnDestroy() {
  if (group) group->Unregister(this);
  group = nullptr;
}

Component* Toggle::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Toggle>();
  c->interactable = interactable;
  c->isOn_ = isOn_;
  c->SetGroup(group);
  return c;
}

// Registering twice is harmless: the toggle is listed once.
void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::Unregister(Toggle* t) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end());
}
void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Walks a copy because a listener may register or unregister toggles, which would invalidate
  // iterators into toggles_.
  for (auto* t : std::vector<Toggle*>(toggles_))
    if (t != on && t->isOn()) {
      // The flag is cleared directly and the event sent by hand, which bypasses the group rules in
      // SetIsOn.
      t->SetIsOnWithoutNotify(false);
      t->onValueChanged.Invoke(false);
    }
}
bool ToggleGroup::AnyTogglesOn() const {
  return ActiveToggle() != nullptr;
}
Toggle* ToggleGroup::ActiveToggle() const {
  for (auto* t : toggles_)
    if (t->isOn()) return t;
  return nullptr;
}
// Ignores allowSwitchOff, so the group can end up with none on. Each toggle that was on still
// sends its event.
void ToggleGroup::SetAllTogglesOff() {
  for (auto* t : std::vector<Toggle*>(toggles_))
    if (t->isOn()) {
      t->SetIsOnWithoutNotify(false);
      t->onValueChanged.Invoke(false);
    }
}
void ToggleGroup::Configure(const nlohmann::json& p) {
  ReadProperty(p, "allowSwitchOff", allowSwitchOff);
}
void ToggleGroup::OnDestroy() {
  // Clears the back pointers so that the toggles do not call into a destroyed group later.
  for (auto* t : toggles_) t->group = nullptr;
  toggles_.clear();
}

// ---------------------------------------------------------------- sliders ---

float Slider::Clamp(float v) const {
  // The limits may be given in reverse, but std::clamp needs the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}
void Slider::SetValue(float v) {
  float c = Clamp(v);
  // Compares after clamping, so pushing further against an end of the range sends no event.
  if (c == value_) return;
  value_ = c;
  onValueChanged.Invoke(value_);
}
float Slider::normalizedValue() const {
  // Equal limits give 0 instead of a division by zero. Reversed limits work too: from 10 to 0, a
  // value of 7 gives (7 - 10) / (0 - 10) = 0.3.
  return maxValue == minValue ? 0 : (value_ - minValue) / (maxValue - minValue);
}
void Slider::SetMinMax(float mn, float mx) {
  minValue = mn;
  maxValue = mx;
  // Fits the current value to the new limits, with an event only if it moved: 8 becomes 5 when the
  // range shrinks to 0..5. Assigning minValue or maxValue directly skips this.
  SetValue(value_);
}
void Slider::FromPointer(const PointerEvent& e) {
  if (!IsInteractable()) return;
  Rect r = gameObject()->WorldRect();
  if (r.width <= 0) return;
  // A slider starting at x 100 and 200 wide, pressed at 150, gives 0.25; over 0..10 that is 2.5,
  // or 3 with wholeNumbers. A drag past either end stays at that end.
  SetNormalizedValue(std::clamp((e.position.x - r.x) / r.width, 0.f, 1.f));
}
void Slider::OnPointerDown(const PointerEvent& e) {
  FromPointer(e);
}
void Slider::OnDrag(const PointerEvent& e) {
  FromPointer(e);
}
void Slider::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  ReadProperty(p, "minValue", minValue);
  ReadProperty(p, "maxValue", maxValue);
  ReadProperty(p, "wholeNumbers", wholeNumbers);
  // The limits and wholeNumbers are read first because Clamp uses them. Starting from value_ also
  // refits the present value when none is given.
  float v = value_;
  ReadProperty(p, "value", v);
  value_ = Clamp(v);
}
Component* Slider::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Slider>();
  c->interactable = interactable;
  c->minValue = minValue;
  c->maxValue = maxValue;
  c->wholeNumbers = wholeNumbers;
  c->value_ = value_;
  return c;
}

// -------------------------------------------------------------- dropdowns ---

void Dropdown::SetValue(int v) {
  // With no options the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (options.empty())
    v = 0;
  else
    v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(value_);
}
void Dropdown::SetValueWithoutNotify(int v) {
  value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}
void Dropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
}
// Resets the choice to 0 without an event, even if another option was chosen.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
}
std::string Dropdown::captionText() const {
  // options is public and can shrink behind value_, so the index is checked here; out of range
  // gives an empty caption.
  return value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_] : std::string();
}
void Dropdown::Choose(int index) {
  // The list closes even when the choice is then refused or is the option already chosen.
  expanded = false;
  if (locked || !IsInteractable()) return;
  SetValue(index);
}
void Dropdown::OnPointerClick(const PointerEvent&) {
  if (!locked && IsInteractable()) expanded = !expanded;
}
void Dropdown::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  ReadProperty(p, "options", options);
  ReadProperty(p, "locked", locked);
  // Must follow the options, since the value is clamped to their count.
  int v = value_;
  ReadProperty(p, "value", v);
  SetValueWithoutNotify(v);
}
Component* Dropdown::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Dropdown>();
  c->interactable = interactable;
  c->options = options;
  c->locked = locked;
  c->value_ = value_;
  return c;
}

// ------------------------------------------------------------ scroll views ---

Vec2 ScrollRect::ScrollRange() const {
  // How far the content can travel: 300x1000 content in a 300x400 view gives (0, 600). Content
  // smaller than the view gives 0, not a negative range.
  if (!content) return {};
  const GameObject* view = viewport ? viewport : gameObject();
  Vec2 c = content->size(), v = view->size();
  return {std::max(0.f, c.x - v.x), std::max(0.f, c.y - v.y)};
}

// The content's offset from its resting place is its anchored position: x
// grows leftwards into the content (negative), y upwards (positive) as the
// view scrolls down, as a top-anchored list does.
Vec2 ScrollRect::normalizedPosition() const {
  if (!content) return {0, 1};
  Vec2 range = ScrollRange();
  Vec2 pos = content->rect.anchoredPosition;
  float x = range.x > 0 ? std::clamp(-pos.x / range.x, 0.f, 1.f) : 0;
  // With a range of 600 and the content moved up by 150, y is 1 - 0.25 = 0.75. An axis with no
  // range reports its resting place, left or top, and avoids dividing by zero.
  float y = range.y > 0 ? std::clamp(1 - pos.y / range.y, 0.f, 1.f) : 1;
  return {x, y};
}

// An axis closed to the player is still set here if its content overflows. Velocity is left alone,
// so a glide goes on from the new position unless StopMovement is called.
void ScrollRect::SetNormalizedPosition(Vec2 p) {
  if (!content) return;
  Vec2 range = ScrollRange();
  Vec2 before = content->rect.anchoredPosition;
  if (horizontal || range.x > 0)
    content->rect.anchoredPosition.x = -std::clamp(p.x, 0.f, 1.f) * range.x;
  if (vertical || range.y > 0)
    content->rect.anchoredPosition.y = (1 - std::clamp(p.y, 0.f, 1.f)) * range.y;
  if (!(content->rect.anchoredPosition == before)) onValueChanged.Invoke(normalizedPosition());
}
void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  SetNormalizedPosition({x, normalizedPosition().y});
}
void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({normalizedPosition().x, y});
}

// Shared by drags, the wheel, inertia and ScrollIntoView. Axes that are switched off do not move,
// and x stays in -range.x..0 and y in 0..range.y: at 580 of 600, a delta of 50 stops at 600.
// Nothing is sent when the position did not change.
void ScrollRect::MoveContent(Vec2 delta) {
  if (!content) return;
  Vec2 range = ScrollRange();
  Vec2& pos = content->rect.anchoredPosition;
  Vec2 before = pos;
  if (horizontal) pos.x = std::clamp(pos.x + delta.x, -range.x, 0.f);
  if (vertical) pos.y = std::clamp(pos.y + delta.y, 0.f, range.y);
  if (!(pos == before)) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::ScrollIntoView(const GameObject* item) {
  if (!item || !content) return;
  const GameObject* view = viewport ? viewport : gameObject();
  Rect v = view->WorldRect(), r = item->WorldRect();
  // With y up, r.y is the bottom edge. For a view spanning 100..500 and an item spanning 40..90,
  // delta.y is 60, which lifts the item's bottom to the view's. An item already in view leaves
  // delta at zero.
  Vec2 delta;
  // The content moves up to bring what lies below the view into it.
  if (r.y + r.height > v.y + v.height || r.height > v.height)
    delta.y = (v.y + v.height) - (r.y + r.height);
  else if (r.y < v.y)
    delta.y = v.y - r.y;
  // Sideways, an item wider than the view is aligned by its left edge.
  if (r.x < v.x || r.width > v.width)
    delta.x = v.x - r.x;
  else if (r.x + r.width > v.x + v.width)
    delta.x = (v.x + v.width) - (r.x + r.width);
  // Stops any glide, which would otherwise carry the item out of view again.
  velocity = {};
  MoveContent(delta);
}

void ScrollRect::OnBeginDrag(const PointerEvent&) {
  if (!IsInteractable()) return;
  dragging_ = true;
  velocity = {};
  onBeginDrag.Invoke();
}
void ScrollRect::OnDrag(const PointerEvent& e) {
  // Only a drag accepted by OnBeginDrag counts. IsInteractable is not asked again, so a drag under
  // way continues if the control is disabled meanwhile.
  if (!dragging_) return;
  MoveContent(e.delta);
  double dt = engine().time().unscaledDeltaTime;
  // Points per second from the last move: 6 points in 0.02 s is 300. A frame with no elapsed time
  // keeps the previous velocity.
  if (dt > 0) velocity = {float(e.delta.x / dt), float(e.delta.y / dt)};
}
void ScrollRect::OnEndDrag(const PointerEvent&) {
  if (!dragging_) return;
  dragging_ = false;
  if (!inertia) velocity = {};
  onEndDrag.Invoke();
}
void ScrollRect::OnScroll(const PointerEvent&, float amount) {
  // A positive amount lowers the content's y, towards the top of the list, by 40 points per unit.
  if (IsInteractable()) MoveContent({0, -amount * 40});
}
void ScrollRect::Update() {
  if (dragging_ || (velocity.x == 0 && velocity.y == 0)) return;
  double dt = engine().time().unscaledDeltaTime;
  MoveContent(velocity * static_cast<float>(dt));
  // The power makes the slowdown independent of the frame rate: at 0.135, two frames of half a
  // second each keep about 0.367, together the same 0.135 as one full second.
  float keep = static_cast<float>(std::pow(decelerationRate, dt));
  velocity = velocity * keep;
  // Decay alone would never quite reach zero, so below 1 point per second on both axes the glide
  // ends.
  if (std::abs(velocity.x) < 1 && std::abs(velocity.y) < 1) velocity = {};
}
void ScrollRect::BindReferences(ReferenceBinder& b) {
  b.BindOptional("content", content);
  b.BindOptional("viewport", viewport);
}
void ScrollRect::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  ReadProperty(p, "horizontal", horizontal);
  ReadProperty(p, "vertical", vertical);
  ReadProperty(p, "inertia", inertia);
  ReadProperty(p, "decelerationRate", decelerationRate);
}

// ----------------------------------------------------------- input fields ---

std::string InputField::Filter(std::string t) const {
  // Goes by code points, not bytes: DecodeUtf8 moves i on, and the original bytes from start to i
  // are copied.
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < t.size();) {
    size_t start = i;
    char32_t cp = DecodeUtf8(t, i);
    bool ok = true;
    switch (contentType) {
      case ContentType::IntegerNumber:
      case ContentType::Pin:
        // The minus is tested against the output so far, so it may follow dropped characters:
        // "a-5" becomes "-5".
        ok = (cp >= '0' && cp <= '9') ||
             (cp == '-' && out.empty() && contentType == ContentType::IntegerNumber);
        break;
      case ContentType::DecimalNumber:
        ok = (cp >= '0' && cp <= '9') || cp == '.' || (cp == '-' && out.empty());
        break;
      case ContentType::Alphanumeric:
        // The range check comes first because std::isalnum is undefined for values that do not fit
        // an unsigned char.
        ok = cp < 128 && std::isalnum(static_cast<int>(cp));
        break;
      default:
        ok = cp != '\n' && cp != '\r';
        break;
    }
    if (!ok) continue;
    // Rejected characters have already been skipped and do not use up the limit: "12a34" as an
    // integer with a limit of 3 becomes "123".
    if (characterLimit > 0 && chars >= static_cast<size_t>(characterLimit)) break;
    out.append(t, start, i - start);
    ++chars;
  }
  return out;
}

void InputField::SetText(std::string t) {
  std::string f = Filter(std::move(t));
  if (f == text_) return;
  text_ = std::move(f);
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || readOnly) return;
  focused_ = true;
  InputSystem::Of(engine()).Focus(this);
}
void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before anything else is called, so a nested call returns at once and onEndEdit is sent
  // once.
  focused_ = false;
  auto& in = InputSystem::Of(engine());
  // Gives up the focus only if this field still holds it, so a field that has just taken it keeps
  // it.
  if (in.focused() == this) in.Focus(nullptr);
  onEndEdit.Invoke(text_);
}
void InputField::InsertText(std::string_view utf8) {
  // Typing appends at the end. The joined text is filtered again, so the character limit covers
  // old and new together.
  if (focused_ && !readOnly) SetText(text_ + std::string(utf8));
}
void InputField::Backspace() {
  if (!focused_ || readOnly || text_.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to remove a whole character: for C3 A9 it
  // moves from A9 to C3 and cuts both.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  std::string t = text_.substr(0, i);
  text_.swap(t);
  onValueChanged.Invoke(text_);
}
void InputField::Submit() {
  DeactivateInputField();
}
std::string InputField::displayText() const {
  if (text_.empty()) return placeholder;
  if (contentType == ContentType::Password || contentType == ContentType::Pin) {
    // One star per character rather than per byte, so a two-byte letter shows as one.
    size_t n = 0;
    for (size_t i = 0; i < text_.size();) {
      DecodeUtf8(text_, i);
      ++n;
    }
    return std::string(n, '*');
  }
  return text_;
}
void InputField::OnPointerClick(const PointerEvent&) {
  ActivateInputField();
}
void InputField::OnDisable() {
  // Hiding or disabling a focused field ends the edit as usual, with onEndEdit.
  if (focused_) DeactivateInputField();
}
void InputField::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  ReadProperty(p, "characterLimit", characterLimit);
  ReadProperty(p, "placeholder", placeholder);
  ReadProperty(p, "readOnly", readOnly);
  // Same order as the ContentType enumerators; keep the two in step when adding a type.
  static const char* const kTypes[] = {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric",
                                       "Name",     "Email",         "Password",      "Pin"};
  ReadEnumProperty(p, "contentType", kTypes, contentType);
  // Read last because Filter depends on the type and limit set above.
  if (auto it = p.find("text"); it != p.end() && it->is_string())
    text_ = Filter(it->get<std::string>());
}
Component* InputField::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<InputField>();
  c->interactable = interactable;
  c->characterLimit = characterLimit;
  c->contentType = contentType;
  c->placeholder = placeholder;
  c->readOnly = readOnly;
  // Copied without filtering, since the clone has the same type and limit. Focus and listeners are
  // not carried over.
  c->text_ = text_;
  return c;
}

}  // namespace kalvora::engine
