/*
 * Keeps the tree of objects and works out their 2D layout from anchors, pivot, offset, rotation
 * and scale. A parent owns its children and the engine owns the roots, so moving an object between
 * parents passes its ownership through the engine, which also tells components when their object
 * becomes active or inactive. Sizes and positions are not cached: each query walks up the parents,
 * so a changed rect shows at the next call.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Engine.h"

namespace kalvora::engine {

namespace {
// The reference canvas the root objects are placed in.
constexpr Vec2 kCanvasSize{1920, 1080};
}  // namespace

GameObject::GameObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->activeSelf_) return false;
  return !destroyed();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed()) return;
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  if (!active) {
    // Components are told before the flag is cleared, but after it is set when activating, so
    // activeInHierarchy() is true at the start of both calls. Under an inactive parent only the
    // flag changes.
    if (parentActive) engine_->DeactivateComponents(this, true);
    activeSelf_ = false;
  } else {
    activeSelf_ = true;
    if (parentActive) engine_->ActivateComponents(this);
  }
  engine_->MarkOrderDirty();
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  // Roots are not reordered here.
  if (!parent_) return;
  auto& list = parent_->children_;
  int from = siblingIndex();
  if (from < 0) return;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto owned = std::move(list[from]);
  list.erase(list.begin() + from);
  // The index counts after the removal: moving A to 2 in A B C D leaves B C D, then gives B C A D.
  list.insert(list.begin() + index, std::move(owned));
  engine_->MarkOrderDirty();
}

void GameObject::SetParent(GameObject* newParent, int index) {
  if (newParent == parent_ || newParent == this || destroyed()) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Taken before the move, because the answer depends on the old parents.
  const bool wasActive = activeInHierarchy();
  auto owned = engine_->Unlink(this);
  if (!owned) return;
  parent_ = newParent;
  auto& list = newParent ? newParent->children_ : engine_->mutableRoots();
  // A negative or too large index appends.
  if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
  list.insert(list.begin() + index, std::move(owned));
  int scene = newParent ? newParent->sceneId_ : engine_->scenes().activeSceneId();
  bool persistent = newParent ? newParent->persistent_ : false;
  // The whole subtree takes the new parent's scene and persistence; an object that becomes a root
  // joins the active scene and is no longer persistent.
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->sceneId_ = scene;
    g->persistent_ = persistent;
    for (auto& c : g->children_) stack.push_back(c.get());
  }
  // Components hear of the move only if the state changed; going from one active parent to another
  // runs neither call.
  const bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) {
    engine_->DeactivateComponents(this, true);
  } else if (!wasActive && nowActive) {
    engine_->ActivateComponents(this);
  }
  engine_->MarkOrderDirty();
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* g = this;
  while (!path.empty() && g) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    const GameObject* next = nullptr;
    // The first live child with the name is taken and there is no way back: with two children A,
    // "A/B" looks only in the first. Inactive objects are found too.
    for (const auto& c : g->children_) {
      if (!c->destroyed() && c->name == head) {
        next = c.get();
        break;
      }
    }
    g = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path gives nullptr, not this object.
  return const_cast<GameObject*>(g == this ? nullptr : g);
}

GameObject* GameObject::FindDeep(std::string_view n) const {
  for (const auto& c : children_) {
    if (c->destroyed()) continue;
    if (c->name == n) return c.get();
    // Depth first: a match deep under the first child wins over the second child itself.
    if (auto* found = c->FindDeep(n)) return found;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  std::string p = name;
  for (const GameObject* g = parent_; g; g = g->parent_) p = g->name + "/" + p;
  return p;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  engine_->NotifyComponentAdded(raw);
}

void GameObject::DestroyComponent(Component* component) {
  engine_->DestroyComponentNow(component);
}

Vec2 GameObject::ParentSize() const {
  return parent_ ? parent_->size() : kCanvasSize;
}

Vec2 GameObject::size() const {
  Vec2 p = ParentSize();
  // Anchors 0 to 1 in a parent 1920 wide with sizeDelta -40 give 1880; with equal anchors the size
  // is sizeDelta alone.
  return {(rect.anchorMax.x - rect.anchorMin.x) * p.x + rect.sizeDelta.x,
          (rect.anchorMax.y - rect.anchorMin.y) * p.y + rect.sizeDelta.y};
}

void GameObject::SetSize(Vec2 s) {
  Vec2 p = ParentSize();
  // Solves size() for sizeDelta and leaves the anchors alone, so the object still stretches when
  // its parent is resized later.
  rect.sizeDelta = {s.x - (rect.anchorMax.x - rect.anchorMin.x) * p.x,
                    s.y - (rect.anchorMax.y - rect.anchorMin.y) * p.y};
}

Vec2 GameObject::localPosition() const {
  // The parent's own rectangle, in its local space (pivot at the origin).
  Vec2 ps = ParentSize();
  Vec2 pp = parent_ ? parent_->rect.pivot : Vec2{0, 0};
  Vec2 parentMin{-pp.x * ps.x, -pp.y * ps.y};
  // The anchor reference point: where the pivot would sit with no offset.
  Vec2 anchor{Lerp(rect.anchorMin.x, rect.anchorMax.x, rect.pivot.x),
              Lerp(rect.anchorMin.y, rect.anchorMax.y, rect.pivot.y)};
  // For a parent 200 wide with pivot 0.5, parentMin.x is -100; anchors at 0 and an offset of 10
  // give -90. A root measures from the canvas corner, so anchors at 0.5 give x 960.
  return {parentMin.x + anchor.x * ps.x + rect.anchoredPosition.x,
          parentMin.y + anchor.y * ps.y + rect.anchoredPosition.y};
}

Vec2 GameObject::LocalToWorld(Vec2 local) const {
  const GameObject* g = this;
  Vec2 p = local;
  while (g) {
    float rad = g->rect.localRotation * std::numbers::pi_v<float> / 180.f;
    float c = std::cos(rad), s = std::sin(rad);
    // Scale, then rotation, then translation, from this object up to its root; WorldToLocal must
    // undo exactly this order.
    Vec2 scaled{p.x * g->rect.localScale.x, p.y * g->rect.localScale.y};
    Vec2 rotated{scaled.x * c - scaled.y * s, scaled.x * s + scaled.y * c};
    p = rotated + g->localPosition();
    g = g->parent_;
  }
  return p;
}

Vec2 GameObject::WorldToLocal(Vec2 world) const {
  std::vector<const GameObject*> chain;
  for (const GameObject* g = this; g; g = g->parent_) chain.push_back(g);
  Vec2 p = world;
  // Walks from the root down, undoing each object's translation, rotation and scale in turn.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const GameObject* g = *it;
    p = p - g->localPosition();
    float rad = -g->rect.localRotation * std::numbers::pi_v<float> / 180.f;
    float c = std::cos(rad), s = std::sin(rad);
    p = {p.x * c - p.y * s, p.x * s + p.y * c};
    // A zero scale has no inverse, so that axis yields 0 instead of a division by zero.
    p = {g->rect.localScale.x != 0 ? p.x / g->rect.localScale.x : 0,
         g->rect.localScale.y != 0 ? p.y / g->rect.localScale.y : 0};
  }
  return p;
}

Vec2 GameObject::position() const {
  return LocalToWorld({0, 0});
}

void GameObject::SetPosition(Vec2 world) {
  Vec2 target = parent_ ? parent_->WorldToLocal(world) : world;
  // The offset is a plain term of localPosition(), so adding the difference is enough: from 10 to
  // 25 adds 15, whatever the anchors.
  rect.anchoredPosition += target - localPosition();
}

Vec2 GameObject::lossyScale() const {
  Vec2 s{1, 1};
  // Multiplies the scales per axis and ignores rotation.
  for (const GameObject* g = this; g; g = g->parent_)
    s = {s.x * g->rect.localScale.x, s.y * g->rect.localScale.y};
  return s;
}

Rect GameObject::WorldRect() const {
  Vec2 sz = size();
  Vec2 mn{-rect.pivot.x * sz.x, -rect.pivot.y * sz.y};
  Vec2 corners[4] = {LocalToWorld(mn), LocalToWorld({mn.x + sz.x, mn.y}),
                     LocalToWorld({mn.x, mn.y + sz.y}), LocalToWorld({mn.x + sz.x, mn.y + sz.y})};
  // Rotation or a negative scale can make any corner the extreme one, so all four are compared. A
  // 100 by 100 square turned by 45 degrees gives a box about 141 wide.
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace kalvora::engine
