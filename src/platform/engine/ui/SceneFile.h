// Scene files, templates and reference binding.
//
// A scene is data: assets/scenes/<Name>.json holds its element tree and the
// components on each element, controllers included; templates (element
// subtrees copied at run time) are assets/prefabs/<Name>.json. An element
// may be an instance of a template that overrides the properties of the
// template's inner elements, so a part drawn five times is written once. The
// format is described in SCENE_FORMAT.md beside this file.
//
// A controller names its scene references once, in BindReferences:
//
//   void BindReferences(ReferenceBinder& b) override {
//     b.Bind("potText", potText);     // a Text* field
//     b.Bind("seats", seats);         // a std::vector<PlayerController*>
//     b.Bind("chipPrefab", chipPrefab);  // a PrefabRef
//   }
//
// The scene file maps each name to a path ("refs": {"potText": "Table/Pot/Text"});
// a name it does not map is looked up as an element of that name anywhere in
// the scene. A missing or mistyped reference fails the load with one line
// naming the scene, the controller, the field and the path looked for.
//
// The binder keeps the names a controller asked for, so that a check over
// every scene can find a reference the file names and no controller binds
// (a button wired in data and never in code).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace kalvora::engine {

class Engine;

// Types that scene files may name. UI components are registered by the
// engine; game code registers its controllers (KALVORA_REGISTER_COMPONENT).
class ComponentRegistry {
 public:
  using Factory = std::function<Component*(GameObject&)>;
  static void Register(std::string type, Factory factory);
  template <class T>
  static void Register(std::string type) {
    Register(std::move(type), [](GameObject& go) -> Component* { return go.AddComponent<T>(); });
  }
  static Component* Create(const std::string& type, GameObject& go);
  static bool Has(const std::string& type);
};

#define KALVORA_REGISTER_COMPONENT(Type)                         \
  namespace {                                                    \
  const bool kalvora_registered_##Type = [] {                    \
    ::kalvora::engine::ComponentRegistry::Register<Type>(#Type); \
    return true;                                                 \
  }();                                                           \
  }

// A template named in scene data, copied at run time with Instantiate().
struct PrefabRef {
  std::string path;  // "prefabs/Chip" style asset path
  std::shared_ptr<const nlohmann::json> data;
  explicit operator bool() const { return static_cast<bool>(data); }
};

class ReferenceBinder {
 public:
  ReferenceBinder(std::string scene, std::string controller, const nlohmann::json& refs,
                  const std::vector<GameObject*>& roots, GameObject* self);

  void Bind(const std::string& field, GameObject*& out);
  template <class T>
  void Bind(const std::string& field, T*& out) {
    static_assert(std::is_base_of_v<Component, T>);
    Asked(field);
    GameObject* go = Resolve(field, path_(field));
    if (!go) return;
    out = go->GetComponent<T>();
    if (!out) Fail(field, path_(field), "has no such component");
  }
  void Bind(const std::string& field, std::vector<GameObject*>& out);
  template <class T>
  void Bind(const std::string& field, std::vector<T*>& out) {
    Asked(field);
    out.clear();
    for (const std::string& p : paths_(field)) {
      GameObject* go = Resolve(field, p);
      if (!go) return;
      T* t = go->GetComponent<T>();
      if (!t) return Fail(field, p, "has no such component");
      out.push_back(t);
    }
  }
  void Bind(const std::string& field, PrefabRef& out);
  // A reference the scene may leave out: nullptr when absent, no failure.
  template <class T>
  void BindOptional(const std::string& field, T*& out) {
    out = nullptr;
    Asked(field);
    if (!refs_.contains(field) && !FindByName(field)) return;
    Bind(field, out);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // ---- what was asked (checks over every scene) ----
  const std::string& scene() const { return scene_; }
  const std::string& controller() const { return controller_; }
  GameObject* self() const { return self_; }
  // The names the controller bound, required or optional, in order.
  const std::vector<std::string>& asked() const { return asked_; }
  // Names the scene file's "refs" map that the controller never asked for.
  std::vector<std::string> UnaskedRefs() const;
  // Called with every binder once its controller has bound (nullptr: none).
  // For tests and tools; the program installs none.
  using Observer = std::function<void(const ReferenceBinder&)>;
  static void SetObserver(Observer observer);
  static void Report(const ReferenceBinder& binder);

 private:
  std::string path_(const std::string& field) const;
  std::vector<std::string> paths_(const std::string& field) const;
  GameObject* Resolve(const std::string& field, const std::string& path);
  GameObject* FindByName(const std::string& name) const;
  void Fail(const std::string& field, const std::string& path, const char* why);
  void Asked(const std::string& field);

  std::string scene_, controller_;
  const nlohmann::json& refs_;
  const std::vector<GameObject*>& roots_;
  GameObject* self_;
  std::string error_;
  std::vector<std::string> asked_;
};

class SceneFile {
 public:
  // Builds a scene from assets/scenes/<name>.json into the engine. On failure
  // nothing of it is left and error holds one line.
  static bool Load(Engine& engine, const std::string& name, std::string& error);
  // Builds from a parsed document (tests, tools).
  static bool Build(Engine& engine, const std::string& name, const nlohmann::json& doc,
                    std::string& error);
  // Makes scene files the engine's way of loading scenes it has no builder for.
  static void Install(Engine& engine);
};

// Loads a template by asset path ("prefabs/Chip" or "Chip"); empty when missing.
PrefabRef LoadPrefab(const std::string& path);
// A copy of a template under parent (nullptr: a root of the active scene).
// Its controllers are bound within the copy. nullptr (and a logged line) on failure.
GameObject* Instantiate(Engine& engine, const PrefabRef& prefab, GameObject* parent,
                        std::string* error = nullptr);
// The same with overrides of its inner elements, as a scene's instance
// element writes them ({"Plate/Name": {"components": {"Text": {"text": "Ann"}}}}).
GameObject* Instantiate(Engine& engine, const PrefabRef& prefab, GameObject* parent,
                        const nlohmann::json& overrides, std::string* error = nullptr);
// A copy of an existing element and its subtree: the components that can be
// copied are (the drawing and control components; not controllers).
GameObject* Instantiate(Engine& engine, const GameObject& original, GameObject* parent);

}  // namespace kalvora::engine
