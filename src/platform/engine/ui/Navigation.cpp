// Keyboard navigation: a player who does not use a pointer reaches every
// control a click could reach and presses it. What is reachable is decided
// by the same hit test as the pointer's, so a popup's blocker, a hidden panel
// or a canvas group that blocks input hides the controls beneath from the
// keyboard exactly as from the mouse.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Input.h"

namespace kalvora::engine {

Key LetterKey(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c < 'a' || c > 'z') return Key::Unknown;
  return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
}

namespace {

Vec2 Centre(const Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

bool IsLetter(Key k) {
  return k >= Key::A && k <= Key::Z;
}

// The list whose content holds the control, if any.
ScrollRect* ListOf(const GameObject* go) {
  for (const GameObject* g = go ? go->parent() : nullptr; g; g = g->parent())
    if (auto* list = g->GetComponent<ScrollRect>(); list && list->content)
      for (const GameObject* c = go; c; c = c->parent())
        if (c == list->content) return list;
  return nullptr;
}

bool Within(const GameObject* go, const GameObject* ancestor) {
  for (const GameObject* g = go; g; g = g->parent())
    if (g == ancestor) return true;
  return false;
}

struct Entry {
  PointerHandler* control;
  Rect rect;
  Vec2 centre;
};

}  // namespace

std::vector<PointerHandler*> InputSystem::Navigable() const {
  std::vector<PointerHandler*> all;
  for (GameObject* root : engine_.DrawOrder()) root->GetComponentsInChildren<PointerHandler>(all);
  std::vector<Entry> found;
  for (PointerHandler* h : all) {
    // A list is scrolled through its entries, not stopped at.
    if (dynamic_cast<ScrollRect*>(h) || !h->IsInteractable()) continue;
    GameObject* go = h->gameObject();
    Rect r = go->WorldRect();
    if (r.width <= 0 || r.height <= 0 || EffectiveAlpha(go) < 0.01f) continue;
    Vec2 c = Centre(r);
    // The reference canvas: what is parked off it is not on the screen.
    bool onCanvas = c.x >= 0 && c.x <= 1920 && c.y >= 0 && c.y <= 1080;
    bool reachable = onCanvas && HandlerFor(HitTest(c)) == h;
    if (!reachable)
      if (ScrollRect* list = ListOf(go)) {
        const GameObject* view = list->viewport ? list->viewport : list->gameObject();
        GameObject* hit = HitTest(Centre(view->WorldRect()));
        reachable = hit && Within(hit, list->gameObject());
      }
    if (reachable) found.push_back({h, r, c});
  }
  // Reading order: rows from the top, a row being the controls whose height
  // spans the centre of the row's highest one; left to right within a row.
  std::stable_sort(found.begin(), found.end(),
                   [](const Entry& a, const Entry& b) { return a.centre.y > b.centre.y; });
  std::vector<PointerHandler*> out;
  out.reserve(found.size());
  for (size_t i = 0; i < found.size();) {
    float line = found[i].centre.y;
    size_t j = i + 1;
    while (j < found.size() && found[j].rect.y + found[j].rect.height >= line &&
           found[j].rect.y <= line)
      ++j;
    std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(i),
                     found.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const Entry& a, const Entry& b) { return a.centre.x < b.centre.x; });
    for (size_t k = i; k < j; ++k) out.push_back(found[k].control);
    i = j;
  }
  return out;
}

void InputSystem::Select(PointerHandler* control) {
  if (focused_ && focused_.get() != static_cast<void*>(control)) Focus(nullptr);
  selected_ = control ? control->refAs<PointerHandler>() : Ref<PointerHandler>();
  focusVisible_ = true;
  if (control) {
    if (ScrollRect* list = ListOf(control->gameObject()))
      list->ScrollIntoView(control->gameObject());
    if (auto* field = dynamic_cast<InputField*>(control)) field->ActivateInputField();
  }
  onSelect.Invoke(control);
}

void InputSystem::Press(PointerHandler* control) {
  if (!control || !control->IsInteractable()) return;
  if (auto* dd = dynamic_cast<Dropdown*>(control)) {
    if (dd->locked) return;
    if (dd->expanded) {
      dd->Choose(dd->highlighted >= 0 ? dd->highlighted : dd->value());
    } else {
      dd->expanded = true;
      dd->highlighted = dd->value();
    }
    return;
  }
  if (auto* field = dynamic_cast<InputField*>(control)) {
    field->ActivateInputField();
    return;
  }
  // A slider is moved with the arrows; a press at its centre would jump it.
  if (dynamic_cast<Slider*>(control)) return;
  // As a click at its centre, so a control's own press and release states
  // run as they do for the pointer.
  PointerEvent e{Centre(control->gameObject()->WorldRect()), {}, 0};
  Ref<PointerHandler> alive = control->refAs<PointerHandler>();
  control->OnPointerDown(e);
  if (alive) control->OnPointerUp(e);
  if (alive) control->OnPointerClick(e);
}

void InputSystem::Step(int direction) {
  std::vector<PointerHandler*> order = Navigable();
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), selected());
  std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
  std::ptrdiff_t i =
      at == order.end() ? (direction > 0 ? 0 : n - 1) : ((at - order.begin()) + direction + n) % n;
  Select(order[static_cast<size_t>(i)]);
}

void InputSystem::MoveToward(Vec2 dir) {
  PointerHandler* from = selected();
  std::vector<PointerHandler*> order = Navigable();
  if (!from || std::find(order.begin(), order.end(), from) == order.end()) {
    Step(1);
    return;
  }
  Vec2 c = Centre(from->gameObject()->WorldRect());
  PointerHandler* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (PointerHandler* h : order) {
    if (h == from) continue;
    Vec2 d = Centre(h->gameObject()->WorldRect()) - c;
    float along = d.x * dir.x + d.y * dir.y;
    if (along <= 1) continue;
    float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Straight ahead wins over nearer but off to the side.
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = h;
    }
  }
  if (best) Select(best);
}

void InputSystem::RouteKey(Key key) {
  InputField* field = focused_.get();
  bool typing = field && field->isFocused();
  // Letters and the space bar are the field's text (they arrive as text
  // input too), not shortcuts.
  if (typing && (IsLetter(key) || key == Key::Space)) return;
  down_.push_back(key);
  if (std::find(held_.begin(), held_.end(), key) == held_.end()) held_.push_back(key);
  if (field) {
    if (key == Key::Backspace) field->Backspace();
    if (key == Key::Return) {
      field->Submit();
      return;
    }
  }
  Navigate(key);
}

bool InputSystem::Navigate(Key key) {
  PointerHandler* sel = selected();
  auto* dd = dynamic_cast<Dropdown*>(sel);
  bool open = dd && dd->expanded;
  switch (key) {
    case Key::Tab:
      if (open) dd->expanded = false;
      Step(GetKey(Key::Shift) ? -1 : 1);
      return true;
    case Key::Up:
    case Key::Down:
      if (open) {
        int n = static_cast<int>(dd->options.size());
        if (n > 0)
          dd->highlighted = std::clamp(dd->highlighted + (key == Key::Down ? 1 : -1), 0, n - 1);
        focusVisible_ = true;
        return true;
      }
      MoveToward({0, key == Key::Up ? 1.f : -1.f});
      return true;
    case Key::Left:
    case Key::Right: {
      // No caret: the arrows stay with the field being typed in.
      if (focused_ && focused_->isFocused()) return false;
      float sign = key == Key::Right ? 1.f : -1.f;
      if (auto* slider = dynamic_cast<Slider*>(sel); slider && slider->IsInteractable()) {
        float step = slider->wholeNumbers ? 1.f : (slider->maxValue - slider->minValue) / 10;
        slider->SetValue(slider->value() + sign * step);
        focusVisible_ = true;
        return true;
      }
      MoveToward({sign, 0});
      return true;
    }
    case Key::Return:
    case Key::Space:
      if (!sel || !sel->gameObject()->activeInHierarchy()) return false;
      focusVisible_ = true;
      Press(sel);
      return true;
    default:
      return false;
  }
}

}  // namespace kalvora::engine
