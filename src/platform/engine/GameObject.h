// A node of a scene: a name, an active flag, a rectangle placed relative to
// its parent, child objects and components. UI elements are game objects
// whose components draw (image, text ...) or react (button ...).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Life.h"
#include "platform/engine/Math.h"

namespace kalvora::engine {

class Engine;

// Placement of an object inside its parent's rectangle, in canvas units.
// The pivot (0..1 in the object's own rectangle) sits at the anchor reference
// point plus anchoredPosition; the anchors (0..1 in the parent's rectangle)
// stretch the size when min and max differ. The root's parent is the canvas.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  Vec3 localScale{1, 1, 1};
  float localRotation = 0;  // degrees, counter-clockwise
};

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  RectTransform rect;
  // On a root: its place among the roots of its layer (see
  // Engine::DrawOrder); a higher order draws later, over the lower ones.
  int sortingOrder = 0;

  Engine& engine() const { return *engine_; }
  Ref<GameObject> ref() { return {this, life_}; }
  bool destroyed() const { return !life_->alive; }

  // ---- Activity ----
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // ---- Hierarchy ----
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  // Moves this object under another parent (nullptr: a root of its scene), at
  // the end of its children, or at index.
  void SetParent(GameObject* parent, int index = -1);
  // "A/B/C": a path of child names below this object.
  GameObject* Find(std::string_view path) const;
  // Depth-first search below this object for the first with that name.
  GameObject* FindDeep(std::string_view name) const;
  std::string Path() const;
  int sceneId() const { return sceneId_; }
  // Kept across scene changes (Engine::DontDestroyOnLoad).
  bool persistent() const { return persistent_; }

  // ---- Components ----
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (const auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Destroys one component at once (its OnDisable and OnDestroy run now).
  void DestroyComponent(Component* component);

  // ---- Geometry (canvas units, y up, origin bottom-left of the canvas) ----
  Vec2 size() const;             // width and height of the own rectangle
  void SetSize(Vec2 size);       // adjusts sizeDelta for the current anchors
  Vec2 localPosition() const;    // pivot position in the parent's local space
  Vec2 position() const;         // pivot position on the canvas
  void SetPosition(Vec2 world);  // moves the pivot to a canvas point
  Rect WorldRect() const;        // axis-aligned bounds on the canvas
  Vec2 lossyScale() const;
  // Maps a point of this object's local space (pivot at origin) to the canvas.
  Vec2 LocalToWorld(Vec2 local) const;
  Vec2 WorldToLocal(Vec2 world) const;

 private:
  friend class Engine;
  friend class Component;

  void Attach(std::unique_ptr<Component> component);
  Vec2 ParentSize() const;
  void PropagateActive(bool wasActive);

  Engine* engine_;
  GameObject* parent_ = nullptr;
  bool activeSelf_ = true;
  int sceneId_ = 0;
  bool persistent_ = false;
  bool pendingDestroy_ = false;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

}  // namespace kalvora::engine
