/*
 * Drives the engine's user interface from lines of text and answers in JSON. A detached reader
 * thread only collects lines; Run parses and carries out each one later, inside the callback
 * posted to the engine, and Reply prints what Run returns. The reader and the channel share one
 * small block holding a mutex and the engine's address. The channel's destructor clears that
 * address, and the reader stops posting once it sees this.
 */
#include "app/Control.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"

namespace kalvora::app {

namespace {

void Reply(const nlohmann::json& answer) {
  // dump() without an indent escapes line breaks inside strings, so a label of two lines still
  // gives an answer of one line.
  const std::string line = answer.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Into a pipe stdout is normally buffered in blocks; without the flush a script would wait for
  // an answer still held here.
  std::fflush(stdout);
}

// "Tab", "Return", "S" ...: the key a name stands for.
engine::Key KeyNamed(const std::string& name) {
  using engine::Key;
  static const std::pair<const char*, Key> kNamed[] = {
      {"Escape", Key::Escape}, {"Return", Key::Return}, {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},       {"Left", Key::Left},     {"Right", Key::Right},
      {"Up", Key::Up},         {"Down", Key::Down},     {"Space", Key::Space},
      {"Delete", Key::Delete}, {"Shift", Key::Shift},
  };
  for (const auto& [n, k] : kNamed)
    if (name == n) return k;
  // The names above match by exact case. Any other single character goes to LetterKey, and longer
  // names become Unknown, which PressKey reports.
  return name.size() == 1 ? engine::LetterKey(name[0]) : Key::Unknown;
}

// A key pressed and released, "shift+" holding Shift around it.
nlohmann::json PressKey(engine::Engine& engine, std::string name) {
  const bool shift = name.rfind("shift+", 0) == 0;
  if (shift) name = name.substr(6);
  const engine::Key key = KeyNamed(name);
  // Checked before anything is pressed, so a wrong name cannot leave Shift held down.
  if (key == engine::Key::Unknown) return {{"ok", false}, {"error", "no key " + name}};
  auto& in = engine::InputSystem::Of(engine);
  if (shift) in.KeyDown(engine::Key::Shift);
  in.KeyDown(key);
  in.KeyUp(key);
  if (shift) in.KeyUp(engine::Key::Shift);
  engine.Wake();
  return {{"ok", true}};
}

// Verbs that need no element are answered first; all others look one up before the verb is tested.
// An unknown verb is therefore called unknown only if its path finds an element.
nlohmann::json Run(engine::Engine& engine, const std::string& line) {
  const auto space = line.find(' ');
  const std::string verb = line.substr(0, space);
  std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (verb == "scene") return {{"ok", true}, {"scene", engine.scenes().activeSceneName()}};
  if (verb == "key") return PressKey(engine, rest);
  if (verb == "selected") {
    const engine::PointerHandler* s = engine::InputSystem::Of(engine).selected();
    return {{"ok", true}, {"path", s && s->gameObject() ? s->gameObject()->Path() : ""}};
  }
  std::string path = rest, argument;
  // Only "type" cuts its path at a space: "type Canvas/Name Ann Lee" gives the path "Canvas/Name"
  // and the text "Ann Lee". The other verbs take the whole rest, spaces included, as the path.
  if (verb == "type") {
    const auto s = rest.find(' ');
    path = rest.substr(0, s);
    argument = s == std::string::npos ? std::string() : rest.substr(s + 1);
  }
  engine::GameObject* go = path.empty() ? nullptr : engine.Find(path);
  if (!go) return {{"ok", false}, {"error", "no element " + path}};
  if (verb == "click") {
    if (!go->activeInHierarchy()) return {{"ok", false}, {"error", "not shown"}};
    auto* handler = engine::InputSystem::Of(engine).Click(go);
    if (!handler || handler->gameObject() != go)
      return {{"ok", false},
              {"hit", handler && handler->gameObject() ? handler->gameObject()->Path() : ""}};
    return {{"ok", true}};
  }
  if (verb == "press" || verb == "release") {
    // Held between the two: push to talk.
    if (!go->activeInHierarchy()) return {{"ok", false}, {"error", "not shown"}};
    auto& input = engine::InputSystem::Of(engine);
    const engine::Rect r = go->WorldRect();
    const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    if (verb == "press") {
      engine::GameObject* hit = input.HitTest(centre);
      engine::PointerHandler* handler = nullptr;
      // The topmost object may be a child without a handler, such as a label on a button, so the
      // nearest handler up the parents decides. The pointer goes down only if that handler sits on
      // the named element itself.
      for (engine::GameObject* g = hit; g && !handler; g = g->parent())
        handler = g->GetComponent<engine::PointerHandler>();
      if (!handler || handler->gameObject() != go)
        return {{"ok", false},
                {"hit", handler && handler->gameObject() ? handler->gameObject()->Path() : ""}};
      input.PointerDown(centre);
    } else {
      // No hit test here: the release goes through even if something has covered the element since
      // the press.
      input.PointerUp(centre);
    }
    return {{"ok", true}};
  }
  if (verb == "type") {
    auto* field = go->GetComponent<engine::InputField>();
    if (!field) return {{"ok", false}, {"error", "not an input field"}};
    field->SetText(argument);
    return {{"ok", true}};
  }
  if (verb == "text") {
    auto* text = go->GetComponent<engine::Text>();
    if (!text) return {{"ok", false}, {"error", "not a text"}};
    return {{"ok", true}, {"text", text->text()}, {"shown", go->activeInHierarchy()}};
  }
  if (verb == "image") {
    auto* image = go->GetComponent<engine::Image>();
    if (!image) return {{"ok", false}, {"error", "not an image"}};
    return {{"ok", true}, {"sprite", image->spriteName()}, {"shown", go->activeInHierarchy()}};
  }
  return {{"ok", false}, {"error", "unknown command " + verb}};
}

}  // namespace

// Owned jointly by the channel and the detached thread, so the mutex outlives whichever goes
// first. A null engine means the channel is closed.
struct ControlChannel::Shared {
  std::mutex mutex;
  engine::Engine* engine = nullptr;
};

ControlChannel::ControlChannel(engine::Engine& engine) : shared_(std::make_shared<Shared>()) {
  shared_->engine = &engine;
  // The reader blocks on standard input; it is left to the process's end.
  std::thread([shared = shared_] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      // Held across the test and the Post, so the destructor cannot clear the engine between them.
      // A reader blocked in getline notices the closing only when its next line arrives.
      std::lock_guard lock(shared->mutex);
      if (!shared->engine) return;
      shared->engine->Post([e = shared->engine, line] { Reply(Run(*e, line)); });
    }
  }).detach();
}

// Must run while the engine still exists; RunHeadless and RunWindow ensure it by declaring the
// channel after the engine.
ControlChannel::~ControlChannel() {
  std::lock_guard lock(shared_->mutex);
  shared_->engine = nullptr;
}

}  // namespace kalvora::app
