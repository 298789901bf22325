#include "platform/engine/ui/SceneFile.h"

#include <map>
#include <mutex>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/services/Log.h"

namespace kalvora::engine {

using nlohmann::json;

// -------------------------------------------------------------- registry ---

namespace {

std::map<std::string, ComponentRegistry::Factory>& Factories() {
  static std::map<std::string, ComponentRegistry::Factory> f;
  return f;
}

void RegisterBuiltIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<Dropdown>("Dropdown");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<InputField>("InputField");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<ParticleEffect>("ParticleEffect");
    ComponentRegistry::Register<Animator>("Animator");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer");
  });
}

Vec2 ReadVec2(const json& j, Vec2 fallback) {
  if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
    return {j[0].get<float>(), j[1].get<float>()};
  return fallback;
}

void ReadRect(const json& r, RectTransform& rt) {
  if (!r.is_object()) return;
  if (auto it = r.find("anchorMin"); it != r.end()) rt.anchorMin = ReadVec2(*it, rt.anchorMin);
  if (auto it = r.find("anchorMax"); it != r.end()) rt.anchorMax = ReadVec2(*it, rt.anchorMax);
  if (auto it = r.find("anchor"); it != r.end())
    rt.anchorMin = rt.anchorMax = ReadVec2(*it, rt.anchorMin);
  if (auto it = r.find("stretch"); it != r.end() && it->is_boolean() && it->get<bool>()) {
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
  }
  if (auto it = r.find("pivot"); it != r.end()) rt.pivot = ReadVec2(*it, rt.pivot);
  if (auto it = r.find("position"); it != r.end())
    rt.anchoredPosition = ReadVec2(*it, rt.anchoredPosition);
  if (auto it = r.find("size"); it != r.end()) rt.sizeDelta = ReadVec2(*it, rt.sizeDelta);
  if (auto it = r.find("scale"); it != r.end()) {
    if (it->is_number()) {
      float s = it->get<float>();
      rt.localScale = {s, s, s};
    } else if (it->is_array() && it->size() >= 2) {
      Vec2 s = ReadVec2(*it, {1, 1});
      rt.localScale = {s.x, s.y,
                       it->size() > 2 && (*it)[2].is_number() ? (*it)[2].get<float>() : 1.f};
    }
  }
  if (auto it = r.find("rotation"); it != r.end() && it->is_number())
    rt.localRotation = it->get<float>();
}

struct Pending {
  Component* component;
  const json* refs;
  std::string type;
};

// Builds one element and its subtree (components configured, not bound).
// The element starts inactive; the caller activates the top when all is bound.
GameObject* BuildElement(Engine& engine, const json& e, GameObject* parent,
                         std::vector<Pending>& pending,
                         std::vector<std::pair<GameObject*, bool>>& activity, std::string& error,
                         int depth);

bool BuildChildren(Engine& engine, const json& list, GameObject* parent,
                   std::vector<Pending>& pending,
                   std::vector<std::pair<GameObject*, bool>>& activity, std::string& error,
                   int depth) {
  if (!list.is_array()) return true;
  for (const auto& c : list)
    if (!BuildElement(engine, c, parent, pending, activity, error, depth + 1)) return false;
  return true;
}

GameObject* BuildElement(Engine& engine, const json& e, GameObject* parent,
                         std::vector<Pending>& pending,
                         std::vector<std::pair<GameObject*, bool>>& activity, std::string& error,
                         int depth) {
  if (depth > 64) {
    error = "elements nested too deep";
    return nullptr;
  }
  if (!e.is_object()) {
    error = "an element is not an object";
    return nullptr;
  }
  std::string name = e.value("name", std::string("Element"));
  GameObject* go = nullptr;
  if (auto it = e.find("prefab"); it != e.end() && it->is_string()) {
    PrefabRef p = LoadPrefab(it->get<std::string>());
    if (!p) {
      error = "element \"" + name + "\": no template \"" + it->get<std::string>() + "\"";
      return nullptr;
    }
    std::string perr;
    go = Instantiate(engine, p, parent, &perr);
    if (!go) {
      error = perr;
      return nullptr;
    }
    if (e.contains("name")) go->name = name;
    bool active = go->activeSelf();
    go->SetActive(false);
    activity.emplace_back(go, e.value("active", active));
  } else {
    go = engine.CreateObject(name, parent);
    go->SetActive(false);
    bool active = true;
    if (auto it = e.find("active"); it != e.end() && it->is_boolean()) active = it->get<bool>();
    activity.emplace_back(go, active);
  }
  if (auto it = e.find("rect"); it != e.end()) ReadRect(*it, go->rect);
  if (auto it = e.find("sortingOrder"); it != e.end() && it->is_number_integer())
    go->sortingOrder = it->get<int>();
  if (auto it = e.find("components"); it != e.end() && it->is_array()) {
    for (const auto& c : *it) {
      std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
      Component* comp = ComponentRegistry::Create(type, *go);
      if (!comp) {
        error = "element \"" + go->Path() + "\": unknown component type \"" + type + "\"";
        return nullptr;
      }
      comp->Configure(c);
      auto refs = c.find("refs");
      pending.push_back({comp, refs != c.end() ? &*refs : nullptr, type});
    }
  }
  // By reference: pending bindings keep pointers into the document.
  if (auto it = e.find("children"); it != e.end())
    if (!BuildChildren(engine, *it, go, pending, activity, error, depth)) return nullptr;
  return go;
}

const json& EmptyObject() {
  static const json kEmpty = json::object();
  return kEmpty;
}

// Binds every controller, then switches the elements on (Awake, OnEnable).
bool BindAndActivate(const std::string& what, std::vector<Pending>& pending,
                     std::vector<std::pair<GameObject*, bool>>& activity,
                     const std::vector<GameObject*>& roots, std::string& error) {
  for (auto& p : pending) {
    ReferenceBinder b(what, p.type, p.refs && p.refs->is_object() ? *p.refs : EmptyObject(), roots,
                      p.component->gameObject());
    p.component->BindReferences(b);
    if (!b.ok()) {
      error = b.error();
      return false;
    }
  }
  // Children first, so switching a parent on wakes the whole subtree at once.
  for (auto it = activity.rbegin(); it != activity.rend(); ++it)
    if (it->second) it->first->SetActive(true);
  return true;
}

}  // namespace

void ComponentRegistry::Register(std::string type, Factory factory) {
  Factories()[std::move(type)] = std::move(factory);
}

Component* ComponentRegistry::Create(const std::string& type, GameObject& go) {
  RegisterBuiltIns();
  auto it = Factories().find(type);
  return it == Factories().end() ? nullptr : it->second(go);
}

bool ComponentRegistry::Has(const std::string& type) {
  RegisterBuiltIns();
  return Factories().count(type) != 0;
}

// ---------------------------------------------------------------- binder ---

ReferenceBinder::ReferenceBinder(std::string scene, std::string controller, const json& refs,
                                 const std::vector<GameObject*>& roots, GameObject* self)
    : scene_(std::move(scene)),
      controller_(std::move(controller)),
      refs_(refs),
      roots_(roots),
      self_(self) {}

std::string ReferenceBinder::path_(const std::string& field) const {
  auto it = refs_.find(field);
  if (it != refs_.end() && it->is_string()) return it->get<std::string>();
  return field;
}

std::vector<std::string> ReferenceBinder::paths_(const std::string& field) const {
  std::vector<std::string> out;
  auto it = refs_.find(field);
  if (it != refs_.end() && it->is_array()) {
    for (const auto& p : *it)
      if (p.is_string()) out.push_back(p.get<std::string>());
  } else if (it != refs_.end() && it->is_string()) {
    out.push_back(it->get<std::string>());
  }
  return out;
}

GameObject* ReferenceBinder::FindByName(const std::string& name) const {
  for (GameObject* r : roots_) {
    if (r->name == name) return r;
    if (auto* g = r->FindDeep(name)) return g;
  }
  return nullptr;
}

GameObject* ReferenceBinder::Resolve(const std::string& field, const std::string& path) {
  if (!error_.empty()) return nullptr;
  GameObject* found = nullptr;
  if (path == "." || path == "self") {
    found = self_;
  } else if (path.rfind("./", 0) == 0) {
    found = self_ ? self_->Find(path.substr(2)) : nullptr;
  } else {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (GameObject* r : roots_) {
      if (r->name == head) {
        found = slash == std::string::npos ? r : r->Find(path.substr(slash + 1));
        if (found) break;
      }
    }
    // Inside a template the paths are relative to its top element.
    if (!found && roots_.size() == 1) found = roots_[0]->Find(path);
    if (!found && slash == std::string::npos) found = FindByName(path);
  }
  if (!found) Fail(field, path, "no element there");
  return found;
}

void ReferenceBinder::Fail(const std::string& field, const std::string& path, const char* why) {
  if (!error_.empty()) return;
  error_ = "scene \"" + scene_ + "\": " + controller_ + "." + field + ": " + why +
           " (looked for \"" + path + "\")";
}

void ReferenceBinder::Bind(const std::string& field, GameObject*& out) {
  out = Resolve(field, path_(field));
}

void ReferenceBinder::Bind(const std::string& field, std::vector<GameObject*>& out) {
  out.clear();
  for (const std::string& p : paths_(field)) {
    GameObject* go = Resolve(field, p);
    if (!go) return;
    out.push_back(go);
  }
}

void ReferenceBinder::Bind(const std::string& field, PrefabRef& out) {
  std::string p = path_(field);
  out = LoadPrefab(p);
  if (!out && error_.empty())
    error_ = "scene \"" + scene_ + "\": " + controller_ + "." + field +
             ": no template (looked for \"" + p + "\")";
}

// ---------------------------------------------------------------- scenes ---

bool SceneFile::Build(Engine& engine, const std::string& name, const json& doc,
                      std::string& error) {
  auto elements = doc.is_object() ? doc.find("elements") : doc.end();
  if (!doc.is_object() || elements == doc.end() || !elements->is_array()) {
    error = "scene \"" + name + "\": no \"elements\" list";
    return false;
  }
  std::vector<Pending> pending;
  std::vector<std::pair<GameObject*, bool>> activity;
  std::vector<GameObject*> roots;
  std::string why;
  bool ok = true;
  for (const auto& e : *elements) {
    GameObject* go = BuildElement(engine, e, nullptr, pending, activity, why, 0);
    if (!go) {
      ok = false;
      break;
    }
    roots.push_back(go);
  }
  if (!ok) error = "scene \"" + name + "\": " + why;
  if (ok) ok = BindAndActivate(name, pending, activity, roots, error);
  if (!ok) {
    // Nothing half-built stays behind; none of it has woken up yet.
    for (auto* r : roots) engine.DestroyImmediate(r);
    for (auto& a : activity)
      if (!a.first->destroyed() && !a.first->parent()) engine.DestroyImmediate(a.first);
  }
  return ok;
}

bool SceneFile::Load(Engine& engine, const std::string& name, std::string& error) {
  auto text = Assets::LoadText("scenes/" + name + ".json");
  if (!text) {
    error = "no scene named \"" + name + "\"";
    return false;
  }
  json doc = json::parse(*text, nullptr, false);
  if (doc.is_discarded()) {
    error = "scene \"" + name + "\": the file is not valid JSON";
    return false;
  }
  return Build(engine, name, doc, error);
}

void SceneFile::Install(Engine& engine) {
  engine.scenes().SetFallbackLoader(
      [](Engine& e, const std::string& name, std::string& error) { return Load(e, name, error); });
}

// ------------------------------------------------------------- templates ---

PrefabRef LoadPrefab(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const json>> cache;
  std::string key = Assets::Normalise(path);
  if (key.rfind("prefabs/", 0) != 0) key = "prefabs/" + key;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) return {key, it->second};
  auto text = Assets::LoadText(key + ".json");
  if (!text) return {key, nullptr};
  auto doc = std::make_shared<json>(json::parse(*text, nullptr, false));
  if (doc->is_discarded() || !doc->is_object()) {
    platform::Log("Assets", "template is not valid JSON: " + key);
    return {key, nullptr};
  }
  // A template file is one element, or {"element": {...}}.
  if (doc->contains("element")) doc = std::make_shared<json>((*doc)["element"]);
  cache[key] = doc;
  return {key, doc};
}

GameObject* Instantiate(Engine& engine, const PrefabRef& prefab, GameObject* parent,
                        std::string* error) {
  std::string err;
  if (!prefab) {
    err = "no template \"" + prefab.path + "\"";
  } else {
    std::vector<Pending> pending;
    std::vector<std::pair<GameObject*, bool>> activity;
    GameObject* go = BuildElement(engine, *prefab.data, parent, pending, activity, err, 0);
    if (go) {
      std::vector<GameObject*> roots{go};
      // The copy wakes only if its new parent is active, as any child does.
      if (BindAndActivate(prefab.path, pending, activity, roots, err)) return go;
      engine.DestroyImmediate(go);
    } else {
      for (auto& a : activity)
        if (!a.first->destroyed() && a.first->parent() == parent) engine.DestroyImmediate(a.first);
    }
  }
  platform::Log("Scene", err);
  if (error) *error = err;
  return nullptr;
}

GameObject* Instantiate(Engine& engine, const GameObject& original, GameObject* parent) {
  GameObject* go = engine.CreateObject(original.name, parent);
  go->SetActive(false);
  go->rect = original.rect;
  for (const auto& c : original.components())
    if (!c->destroyed()) c->CloneOnto(*go);
  for (const auto& ch : original.children())
    if (!ch->destroyed()) Instantiate(engine, *ch, go);
  if (original.activeSelf()) go->SetActive(true);
  return go;
}

}  // namespace kalvora::engine
