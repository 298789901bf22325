#include "platform/engine/ui/SceneFile.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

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

// An instance's override as written: for messages, and to learn whether an
// element took it.
struct OverrideOrigin {
  std::string instance;  // the instance element's name
  std::string path;      // the path as written
  std::string prefab;    // the template the path is inside
  bool used = false;
};

// An override on its way down a template's tree: `path` is what is left of
// it below the element being built (empty: that element itself).
struct Override {
  std::vector<std::string> path;
  const json* body;
  OverrideOrigin* origin;
};

// The component overrides of one element. An instance element's reach the
// components of its template's top and then its own added ones, counted
// across both ("Image[1]" may be the template's second Image or an added one).
struct ComponentChanges {
  struct Change {
    std::string key, type;
    size_t index = 0;
    const json* props = nullptr;
    const OverrideOrigin* origin = nullptr;
    bool done = false;
  };
  std::vector<Change> list;
  std::map<std::string, size_t> seen;  // components of each type so far

  // The changes of these overrides go before those already listed, which
  // come from further out and so win.
  void Prepend(const std::vector<const Override*>& overrides);
};

struct BuildContext {
  explicit BuildContext(Engine& e) : engine(e) {}
  Engine& engine;
  // Every element built, parents first, with whether it is to be switched on.
  std::vector<std::pair<GameObject*, bool>> activity;
  // Component properties with overrides merged in (bindings point into them).
  std::deque<json> merged;
  std::deque<OverrideOrigin> origins;
  std::vector<std::string> templates;  // the templates being built, innermost last
  std::string error;
};

const json& EmptyObject() {
  static const json kEmpty = json::object();
  return kEmpty;
}

// Binds every controller of one scope (a scene, or one template instance).
bool BindAll(const std::string& what, std::vector<Pending>& pending,
             const std::vector<GameObject*>& roots, std::string& error) {
  for (auto& p : pending) {
    ReferenceBinder b(what, p.type, p.refs && p.refs->is_object() ? *p.refs : EmptyObject(), roots,
                      p.component->gameObject());
    p.component->BindReferences(b);
    ReferenceBinder::Report(b);
    if (!b.ok()) {
      error = b.error();
      return false;
    }
  }
  return true;
}

// Switches the elements on (Awake, OnEnable) once everything is bound.
void Activate(const std::vector<std::pair<GameObject*, bool>>& activity) {
  // Children first, so switching a parent on wakes the whole subtree at once.
  for (auto it = activity.rbegin(); it != activity.rend(); ++it)
    if (it->second) it->first->SetActive(true);
}

const json kNone;

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

std::string InstanceError(const OverrideOrigin& o, const std::string& what) {
  return "instance " + Quote(o.instance) + ": " + what;
}

bool SplitPath(const std::string& path, std::vector<std::string>& out) {
  out.clear();
  if (path == ".") return true;
  std::string_view rest = path;
  if (rest.rfind("./", 0) == 0) rest.remove_prefix(2);
  if (rest.empty()) return false;
  while (true) {
    auto slash = rest.find('/');
    std::string_view head = rest.substr(0, slash);
    if (head.empty()) return false;
    out.emplace_back(head);
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// "Text" is the element's first Text, "Text[1]" its second.
bool SplitComponentKey(const std::string& key, std::string& type, size_t& index) {
  index = 0;
  auto open = key.find('[');
  type = key.substr(0, open);
  if (type.empty()) return false;
  if (open == std::string::npos) return true;
  if (key.size() < open + 3 || key.back() != ']') return false;
  for (size_t i = open + 1; i + 1 < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9' || index > 1000) return false;
    index = index * 10 + static_cast<size_t>(key[i] - '0');
  }
  return true;
}

// Checks an override's body once, where the instance names it.
bool CheckOverride(const json& body, const OverrideOrigin& o, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = InstanceError(o, "override " + Quote(o.path) + ": " + why);
    return false;
  };
  if (!body.is_object()) return fail("not an object");
  for (const auto& [key, value] : body.items()) {
    const bool known = key == "name" || key == "active" || key == "rect" || key == "components" ||
                       key == "children" || key == "sortingOrder";
    if (!known) return fail("unknown key " + Quote(key));
    const bool fits = key == "name"           ? value.is_string()
                      : key == "active"       ? value.is_boolean()
                      : key == "children"     ? value.is_array()
                      : key == "sortingOrder" ? value.is_number_integer()
                                              : value.is_object();
    if (!fits) return fail(Quote(key) + " has the wrong type");
  }
  if (auto c = body.find("components"); c != body.end()) {
    for (const auto& [key, props] : c->items()) {
      std::string type;
      size_t index;
      if (!SplitComponentKey(key, type, index)) return fail("bad component " + Quote(key));
      if (!props.is_object()) return fail("component " + Quote(key) + " is not an object");
      if (props.contains("type")) return fail("component " + Quote(key) + " changes its type");
    }
  }
  return true;
}

// Turns an instance element's "overrides" into overrides for its template.
bool ReadOverrides(BuildContext& ctx, const json& overrides, const std::string& instance,
                   const std::string& prefab, std::vector<Override>& out) {
  if (!overrides.is_object()) {
    ctx.error = "instance " + Quote(instance) + ": \"overrides\" is not an object";
    return false;
  }
  for (const auto& [path, body] : overrides.items()) {
    OverrideOrigin& o = ctx.origins.emplace_back(OverrideOrigin{instance, path, prefab});
    Override ov{{}, &body, &o};
    if (!SplitPath(path, ov.path)) {
      ctx.error = InstanceError(o, "bad override path " + Quote(path));
      return false;
    }
    if (!CheckOverride(body, o, ctx.error)) return false;
    out.push_back(std::move(ov));
  }
  return true;
}

// Every override an instance named found its element.
bool AllOverridesUsed(BuildContext& ctx, size_t from) {
  for (size_t i = from; i < ctx.origins.size(); ++i) {
    const OverrideOrigin& o = ctx.origins[i];
    if (!o.used) {
      ctx.error =
          InstanceError(o, "no element " + Quote(o.path) + " in template " + Quote(o.prefab));
      return false;
    }
  }
  return true;
}

// An override's properties over a component's: each key replaces the
// component's, except "refs", which replaces reference by reference.
void MergeProperties(json& component, const json& props) {
  for (const auto& [key, value] : props.items()) {
    auto refs = component.find("refs");
    if (key == "refs" && value.is_object() && refs != component.end() && refs->is_object())
      refs->update(value);
    else
      component[key] = value;
  }
}

void ComponentChanges::Prepend(const std::vector<const Override*>& overrides) {
  std::vector<Change> mine;
  for (const Override* o : overrides)
    if (auto c = o->body->find("components"); c != o->body->end())
      for (const auto& [key, props] : c->items()) {
        Change ch{key, {}, 0, &props, o->origin};
        SplitComponentKey(key, ch.type, ch.index);
        mine.push_back(std::move(ch));
      }
  list.insert(list.begin(), mine.begin(), mine.end());
}

GameObject* BuildElement(BuildContext& ctx, std::vector<Pending>& pending, const json& e,
                         GameObject* parent, std::vector<Override> overrides,
                         ComponentChanges* topChanges, int depth);

// Builds a copy of a template and binds its controllers within the copy.
// Nothing is switched on: the caller does that once everything is bound.
// `changes` are the instance element's changes of the top's components.
GameObject* BuildInstance(BuildContext& ctx, const PrefabRef& prefab, GameObject* parent,
                          std::vector<Override> overrides, ComponentChanges* changes, int depth) {
  for (const auto& t : ctx.templates)
    if (t == prefab.path) {
      ctx.error = "template " + Quote(prefab.path) + " contains itself";
      return nullptr;
    }
  ctx.templates.push_back(prefab.path);
  std::vector<Pending> pending;
  GameObject* go =
      BuildElement(ctx, pending, *prefab.data, parent, std::move(overrides), changes, depth);
  ctx.templates.pop_back();
  if (!go) return nullptr;
  return BindAll(prefab.path, pending, {go}, ctx.error) ? go : nullptr;
}

// The name an element will have, as override paths know it: a template
// instance that does not rename itself has its template's name.
std::string ElementName(const json& e) {
  if (!e.is_object()) return {};
  if (auto it = e.find("name"); it != e.end() && it->is_string()) return it->get<std::string>();
  if (auto it = e.find("prefab"); it != e.end() && it->is_string())
    if (PrefabRef p = LoadPrefab(it->get<std::string>()); p && p.data->is_object())
      return p.data->value("name", std::string("Element"));
  return "Element";
}

// Adds the element's components, with the changes' properties merged in.
bool AddComponents(BuildContext& ctx, std::vector<Pending>& pending, GameObject* go,
                   const json& list, ComponentChanges& changes) {
  if (!list.is_array()) return true;
  for (const auto& c : list) {
    std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
    const size_t index = changes.seen[type]++;
    const json* props = &c;
    for (auto& ch : changes.list) {
      if (ch.type != type || ch.index != index) continue;
      if (props == &c) props = &ctx.merged.emplace_back(c);
      MergeProperties(ctx.merged.back(), *ch.props);
      ch.done = true;
    }
    Component* comp = ComponentRegistry::Create(type, *go);
    if (!comp) {
      ctx.error = "element " + Quote(go->Path()) + ": unknown component type " + Quote(type);
      return false;
    }
    comp->Configure(*props);
    auto refs = props->find("refs");
    pending.push_back({comp, refs != props->end() ? &*refs : nullptr, type});
  }
  return true;
}

bool AllChangesDone(BuildContext& ctx, const ComponentChanges& changes) {
  for (const auto& ch : changes.list)
    if (!ch.done) {
      const OverrideOrigin& o = *ch.origin;
      ctx.error = InstanceError(o, "no component " + Quote(ch.key) + " at " + Quote(o.path) +
                                       " in template " + Quote(o.prefab));
      return false;
    }
  return true;
}

// Builds the element's children and those its overrides add, handing each
// the overrides below it (the first child of a name takes them, as a path
// finds the first).
bool BuildChildren(BuildContext& ctx, std::vector<Pending>& pending, GameObject* go, const json& e,
                   const std::vector<const Override*>& here, const std::vector<Override>& below,
                   int depth) {
  std::vector<bool> taken(below.size());
  auto build = [&](const json& child) {
    std::vector<Override> mine;
    const std::string name = ElementName(child);
    for (size_t i = 0; i < below.size(); ++i)
      if (!taken[i] && below[i].path.front() == name) {
        taken[i] = true;
        Override o = below[i];
        o.path.erase(o.path.begin());
        mine.push_back(std::move(o));
      }
    return BuildElement(ctx, pending, child, go, std::move(mine), nullptr, depth + 1) != nullptr;
  };
  // By reference: pending bindings keep pointers into the documents.
  if (auto it = e.find("children"); it != e.end() && it->is_array())
    for (const auto& c : *it)
      if (!build(c)) return false;
  for (const Override* o : here)
    if (auto it = o->body->find("children"); it != o->body->end())
      for (const auto& c : *it)
        if (!build(c)) return false;
  return true;
}

// Builds one element and its subtree (components configured, not bound).
// The element starts inactive; the caller activates the top when all is bound.
// `overrides` are those of the enclosing instances that reach this element
// or below; `topChanges`, for a template's top, the instance element's
// changes of its components.
GameObject* BuildElement(BuildContext& ctx, std::vector<Pending>& pending, const json& e,
                         GameObject* parent, std::vector<Override> overrides,
                         ComponentChanges* topChanges, int depth) {
  if (depth > 64) {
    ctx.error = "elements nested too deep";
    return nullptr;
  }
  if (!e.is_object()) {
    ctx.error = "an element is not an object";
    return nullptr;
  }
  std::string name = e.value("name", std::string("Element"));
  auto prefabKey = e.find("prefab");
  const bool instance = prefabKey != e.end() && prefabKey->is_string();
  auto own = e.find("overrides");
  if (own != e.end() && !instance) {
    ctx.error = "element " + Quote(name) + ": \"overrides\" without a \"prefab\"";
    return nullptr;
  }
  // An instance's own overrides first, then those from further out, so that
  // the outer ones win.
  const size_t firstOwn = ctx.origins.size();
  std::vector<Override> all;
  if (own != e.end() &&
      !ReadOverrides(ctx, *own, ElementName(e), prefabKey->get<std::string>(), all))
    return nullptr;
  for (auto& o : overrides) all.push_back(std::move(o));
  std::vector<Override> below;
  std::vector<const Override*> here;  // the overrides of this element itself
  for (auto& o : all) {
    if (!o.path.empty()) {
      below.push_back(o);
      continue;
    }
    o.origin->used = true;
    here.push_back(&o);
  }
  ComponentChanges mine;
  ComponentChanges& changes = topChanges ? *topChanges : mine;
  changes.Prepend(here);

  GameObject* go = nullptr;
  const size_t self = ctx.activity.size();
  bool active = true;
  if (instance) {
    const std::string prefab = prefabKey->get<std::string>();
    PrefabRef p = LoadPrefab(prefab);
    if (!p) {
      ctx.error = "element " + Quote(name) + ": no template " + Quote(prefab);
      return nullptr;
    }
    go = BuildInstance(ctx, p, parent, std::move(below), &changes, depth + 1);
    if (!go) return nullptr;
    active = ctx.activity[self].second;
    if (e.contains("name")) go->name = name;
  } else {
    go = ctx.engine.CreateObject(name, parent);
    go->SetActive(false);
    ctx.activity.emplace_back(go, true);
  }
  if (auto it = e.find("active"); it != e.end() && it->is_boolean()) active = it->get<bool>();
  if (auto it = e.find("rect"); it != e.end()) ReadRect(*it, go->rect);
  if (auto it = e.find("sortingOrder"); it != e.end() && it->is_number_integer())
    go->sortingOrder = it->get<int>();
  for (const Override* o : here) {
    const json& body = *o->body;
    if (auto it = body.find("name"); it != body.end()) go->name = it->get<std::string>();
    if (auto it = body.find("active"); it != body.end()) active = it->get<bool>();
    if (auto it = body.find("rect"); it != body.end()) ReadRect(*it, go->rect);
    if (auto it = body.find("sortingOrder"); it != body.end()) go->sortingOrder = it->get<int>();
  }
  ctx.activity[self].second = active;
  // An instance's own components and children, and those its overrides add
  // to its top, belong to the scope around it (and bind there).
  auto list = e.find("components");
  if (!AddComponents(ctx, pending, go, list != e.end() ? *list : kNone, changes)) return nullptr;
  if (!topChanges && !AllChangesDone(ctx, changes)) return nullptr;
  if (!BuildChildren(ctx, pending, go, e, here, instance ? std::vector<Override>{} : below, depth))
    return nullptr;
  if (instance && !AllOverridesUsed(ctx, firstOwn)) return nullptr;
  return go;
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

void ReferenceBinder::Asked(const std::string& field) {
  if (std::find(asked_.begin(), asked_.end(), field) == asked_.end()) asked_.push_back(field);
}

std::vector<std::string> ReferenceBinder::UnaskedRefs() const {
  std::vector<std::string> out;
  for (const auto& [name, path] : refs_.items())
    if (std::find(asked_.begin(), asked_.end(), name) == asked_.end()) out.push_back(name);
  return out;
}

namespace {
ReferenceBinder::Observer& TheObserver() {
  static ReferenceBinder::Observer observer;
  return observer;
}
}  // namespace

void ReferenceBinder::SetObserver(Observer observer) {
  TheObserver() = std::move(observer);
}

void ReferenceBinder::Report(const ReferenceBinder& binder) {
  if (const auto& observer = TheObserver()) observer(binder);
}

void ReferenceBinder::Bind(const std::string& field, GameObject*& out) {
  Asked(field);
  out = Resolve(field, path_(field));
}

void ReferenceBinder::Bind(const std::string& field, std::vector<GameObject*>& out) {
  Asked(field);
  out.clear();
  for (const std::string& p : paths_(field)) {
    GameObject* go = Resolve(field, p);
    if (!go) return;
    out.push_back(go);
  }
}

void ReferenceBinder::Bind(const std::string& field, PrefabRef& out) {
  Asked(field);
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
  BuildContext ctx(engine);
  std::vector<Pending> pending;
  std::vector<GameObject*> roots;
  bool ok = true;
  for (const auto& e : *elements) {
    GameObject* go = BuildElement(ctx, pending, e, nullptr, {}, nullptr, 0);
    if (!go) {
      ok = false;
      break;
    }
    roots.push_back(go);
  }
  if (!ok) error = "scene \"" + name + "\": " + ctx.error;
  if (ok) ok = BindAll(name, pending, roots, error);
  if (!ok) {
    // Nothing half-built stays behind; none of it has woken up yet.
    for (auto* r : roots) engine.DestroyImmediate(r);
    for (auto& a : ctx.activity)
      if (!a.first->destroyed() && !a.first->parent()) engine.DestroyImmediate(a.first);
    return false;
  }
  Activate(ctx.activity);
  return true;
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
  return Instantiate(engine, prefab, parent, json::object(), error);
}

GameObject* Instantiate(Engine& engine, const PrefabRef& prefab, GameObject* parent,
                        const json& overrides, std::string* error) {
  BuildContext ctx(engine);
  GameObject* go = nullptr;
  if (!prefab) {
    ctx.error = "no template \"" + prefab.path + "\"";
  } else {
    std::vector<Override> list;
    const std::string name = prefab.data->value("name", std::string("Element"));
    if (ReadOverrides(ctx, overrides, name, prefab.path, list))
      go = BuildInstance(ctx, prefab, parent, std::move(list), nullptr, 0);
    if (go && !AllOverridesUsed(ctx, 0)) go = nullptr;
    if (!go) {
      // The top is the first element built; it takes the rest with it.
      if (!ctx.activity.empty()) engine.DestroyImmediate(ctx.activity.front().first);
    }
  }
  if (go) {
    // The copy wakes only if its new parent is active, as any child does.
    Activate(ctx.activity);
    return go;
  }
  platform::Log("Scene", ctx.error);
  if (error) *error = ctx.error;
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
