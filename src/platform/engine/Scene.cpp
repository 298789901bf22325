/*
 * Replaces one scene by another, either at once or queued for the start of a frame. A load removes
 * the old scene's objects, takes a fresh scene id and runs the registered builder, or the fallback
 * loader when the name has none. The engine is told the new id only while that code runs.
 */
#include "platform/engine/Scene.h"

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"

namespace kalvora::engine {

void SceneManager::Register(std::string name, Builder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::Has(const std::string& name) const {
  return builders_.count(name) != 0;
}

bool SceneManager::LoadScene(const std::string& name) {
  auto it = builders_.find(name);
  // This exit comes before anything is destroyed, so an unknown name leaves the current scene
  // running. A fallback that fails later does not: the old scene is gone by then.
  if (it == builders_.end() && !fallback_) {
    lastError_ = "no scene named \"" + name + "\"";
    platform::Log("Scene", lastError_);
    return false;
  }
  // The old scene goes first, so its components' OnDestroy cannot undo what
  // the new scene's Awake sets up (the published instances above all).
  int old = activeId_;
  engine_.DestroySceneObjects(old);
  activeId_ = nextId_++;
  active_ = name;
  lastError_.clear();
  engine_.SetLoadingScene(activeId_);
  bool ok = true;
  if (it != builders_.end()) {
    it->second(engine_);
  } else {
    ok = fallback_(engine_, name, lastError_);
    if (!ok) platform::Log("Scene", lastError_);
  }
  engine_.SetLoadingScene(0);
  if (ok) platform::Log("Scene", "loaded \"" + name + "\"");
  return ok;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back({name, op});
  engine_.Wake();
  return op;
}

void SceneManager::ProcessPending() {
  if (pending_.empty()) return;
  // The queue is emptied before loading, so a LoadSceneAsync call made by a builder waits for the
  // next call instead of changing the list being walked.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    LoadScene(p.name);
    // Completes after a failed load too; lastError tells the two apart.
    p.op->Complete();
  }
}

}  // namespace kalvora::engine
