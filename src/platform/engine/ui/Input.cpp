/*
 * Queues raw input and, once per input step, routes it to the scene's controls. OnInput empties
 * the per-frame key lists and passes the queued events in order to Route, which finds a target by
 * walking the drawn tree for the last hit and then climbing to the nearest enabled handler. The
 * pressed and dragged handlers are remembered between events, so a press, its moves and its
 * release belong together even across frames. ClickAt uses the same routing but skips the queue.
 */
#include "platform/engine/ui/Input.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora::engine {

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
}
InputSystem::~InputSystem() {
  engine_.RemoveSystem(this);
}
InputSystem& InputSystem::Of(Engine& engine) {
  return engine.Extension<InputSystem>();
}

void InputSystem::PointerDown(Vec2 p, int button) {
  queue_.push_back({Event::Down, p, button});
}
void InputSystem::PointerMove(Vec2 p) {
  queue_.push_back({Event::Move, p});
}
void InputSystem::PointerUp(Vec2 p, int button) {
  queue_.push_back({Event::Up, p, button});
}
void InputSystem::Scroll(Vec2 p, float amount) {
  Event e{Event::Wheel, p};
  e.amount = amount;
  queue_.push_back(e);
}
void InputSystem::KeyDown(Key key) {
  Event e{Event::KeyDown, {}};
  e.key = key;
  queue_.push_back(e);
}
void InputSystem::KeyUp(Key key) {
  Event e{Event::KeyUp, {}};
  e.key = key;
  queue_.push_back(e);
}
void InputSystem::TextInput(std::string utf8) {
  Event e{Event::Text, {}};
  e.text = std::move(utf8);
  queue_.push_back(std::move(e));
}

bool InputSystem::GetKeyDown(Key key) const {
  return std::find(down_.begin(), down_.end(), key) != down_.end();
}
bool InputSystem::GetKeyUp(Key key) const {
  return std::find(up_.begin(), up_.end(), key) != up_.end();
}
bool InputSystem::GetKey(Key key) const {
  return std::find(held_.begin(), held_.end(), key) != held_.end();
}
InputField* InputSystem::focused() const {
  return focused_.get();
}
// focused_ changes before the old field is deactivated, so code run by DeactivateInputField
// already sees the new focus. Focusing the same field again does not deactivate it, and null just
// clears the focus.
void InputSystem::Focus(InputField* field) {
  InputField* old = focused_.get();
  focused_ = field ? field->refAs<InputField>() : Ref<InputField>();
  if (old && old != field && old->isFocused()) old->DeactivateInputField();
}

namespace {

// An element counts if it has a live, enabled graphic that takes raycasts or a live, enabled
// handler, so a control without any picture can still be hit.
bool Hittable(const GameObject* go) {
  for (const auto& c : go->components()) {
    if (c->destroyed() || !c->enabled()) continue;
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
    if (dynamic_cast<const PointerHandler*>(c.get())) return true;
  }
  return false;
}

// Depth first in drawing order; the last hit is the top-most.
void Walk(const GameObject* go, Vec2 p, const GameObject*& hit) {
  if (!go->activeSelf() || go->destroyed()) return;
  if (auto* cg = go->GetComponent<CanvasGroup>(); cg && cg->enabled() && !cg->blocksRaycasts)
    return;
  // An element shrunk to nothing (a bubble yet to grow) shows nothing to press.
  if (Hittable(go)) {
    const Rect r = go->WorldRect();
    if (r.width > 0 && r.height > 0 && r.Contains(p)) hit = go;
  }
  // Children are tried even when the point misses their parent, since a parent's rectangle does
  // not clip them here. A child's hit overwrites its parent's.
  for (const auto& c : go->children()) Walk(c.get(), p, hit);
}

}  // namespace

GameObject* InputSystem::HitTest(Vec2 p) const {
  const GameObject* hit = nullptr;
  // The order things are drawn in: what shows on top gets the pointer.
  for (const GameObject* r : engine_.DrawOrder()) Walk(r, p, hit);
  return const_cast<GameObject*>(hit);
}

PointerHandler* InputSystem::HandlerFor(GameObject* hit) const {
  // A disabled handler is passed over and the climb goes on. Whether a handler is interactable is
  // left to Route, so one that is not still stops the climb.
  for (GameObject* g = hit; g; g = g->parent())
    if (auto* h = g->GetComponent<PointerHandler>(); h && h->enabled()) return h;
  return nullptr;
}

void InputSystem::Route(const Event& ev) {
  // The movement is taken before pointer_ is updated below: from (100, 50) to (110, 50) it is (10,
  // 0). Updating first would make it zero.
  PointerEvent pe{ev.point, ev.point - pointer_, ev.button};
  switch (ev.kind) {
    case Event::Down: {
      pointer_ = ev.point;
      pressPoint_ = ev.point;
      // Listeners run before the hit test, so what they change in the scene counts for this press.
      onPointerDown.Invoke(ev.point);
      focusVisible_ = false;
      PointerHandler* h = HandlerFor(HitTest(ev.point));
      pressed_ = h ? h->refAs<PointerHandler>() : Ref<PointerHandler>();
      // The old focus is dropped before OnPointerDown, so a field that takes the focus in its
      // handler keeps it.
      if (focused_ && focused_.get() != static_cast<void*>(h)) Focus(nullptr);
      if (h && h->IsInteractable()) h->OnPointerDown(pe);
      break;
    }
    case Event::Move: {
      pointer_ = ev.point;
      if (auto* h = pressed_.get()) {
        // A drag starts only beyond 8 units from the press: after a press at (100, 100), a move to
        // (108, 100) does not start it, but (109, 100) does. That same move then also gives the
        // first OnDrag.
        if (!dragging_ && h->WantsDrag() && (ev.point - pressPoint_).Length() > 8) {
          dragging_ = pressed_;
          h->OnBeginDrag(pe);
        }
        if (dragging_) h->OnDrag(pe);
      }
      break;
    }
    case Event::Up: {
      pointer_ = ev.point;
      PointerHandler* h = pressed_.get();
      // A drag ends with OnEndDrag alone; the release gives neither OnPointerUp nor a click.
      if (auto* d = dragging_.get()) {
        d->OnEndDrag(pe);
      } else if (h && h->IsInteractable()) {
        h->OnPointerUp(pe);
        // A click: released over the element it was pressed on.
        if (HandlerFor(HitTest(ev.point)) == h) h->OnPointerClick(pe);
      }
      pressed_.reset();
      dragging_.reset();
      break;
    }
    case Event::Wheel:
      if (auto* h = HandlerFor(HitTest(ev.point)); h && h->IsInteractable())
        h->OnScroll(pe, ev.amount);
      break;
    case Event::KeyDown:
      RouteKey(ev.key);
      break;
    case Event::KeyUp:
      up_.push_back(ev.key);
      held_.erase(std::remove(held_.begin(), held_.end(), ev.key), held_.end());
      break;
    case Event::Text:
      if (auto* f = focused_.get()) f->InsertText(ev.text);
      break;
  }
}

// Clearing first makes GetKeyDown and GetKeyUp true for one frame only, while held_ lasts until
// the key is released. The queue is moved out before routing, so events queued by a handler wait
// for the next step.
void InputSystem::OnInput(Engine&) {
  down_.clear();
  up_.clear();
  auto events = std::move(queue_);
  queue_.clear();
  for (const auto& e : events) Route(e);
}

PointerHandler* InputSystem::ClickAt(Vec2 p) {
  // The handler is looked up before routing, because the press itself may change what lies on top.
  PointerHandler* h = HandlerFor(HitTest(p));
  Route({Event::Down, p});
  Route({Event::Up, p});
  return h;
}

// Aims at the centre: a rectangle at (10, 20) sized 100 by 40 is clicked at (60, 40). If something
// covers that point, its handler is returned instead.
PointerHandler* InputSystem::Click(GameObject* element) {
  if (!element) return nullptr;
  Rect r = element->WorldRect();
  return ClickAt({r.x + r.width / 2, r.y + r.height / 2});
}

// Without a current engine these queries answer false.
bool Input::GetKeyDown(Key key) {
  Engine* e = Engine::Current();
  return e && InputSystem::Of(*e).GetKeyDown(key);
}
bool Input::GetKeyUp(Key key) {
  Engine* e = Engine::Current();
  return e && InputSystem::Of(*e).GetKeyUp(key);
}
bool Input::GetKey(Key key) {
  Engine* e = Engine::Current();
  return e && InputSystem::Of(*e).GetKey(key);
}

}  // namespace kalvora::engine
