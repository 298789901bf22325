// Scenes by name. A scene is built by a registered builder (code), or by the
// fallback loader (scene files, installed by the UI layer). Loading a scene
// destroys every object of the previous one that is not persistent, with its
// timers, sequences and tweens.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Coroutine.h"

namespace kalvora::engine {

class Engine;

class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;
  // Returns false (and sets error) when it cannot build that scene.
  using Loader = std::function<bool(Engine&, const std::string& name, std::string& error)>;

  explicit SceneManager(Engine& engine) : engine_(engine) {}

  void Register(std::string name, Builder builder);
  bool Has(const std::string& name) const;
  void SetFallbackLoader(Loader loader) { fallback_ = std::move(loader); }

  // Loads at once: the old scene is gone and the new one built when this returns.
  bool LoadScene(const std::string& name);
  // Loads on a later frame (at the start of the next frame); the operation
  // completes then and sequences awaiting it resume in that frame.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

  const std::string& activeSceneName() const { return active_; }
  int activeSceneId() const { return activeId_; }
  const std::string& lastError() const { return lastError_; }

  // Called by the engine at the start of a frame.
  void ProcessPending();

 private:
  Engine& engine_;
  std::map<std::string, Builder, std::less<>> builders_;
  Loader fallback_;
  std::string active_;
  int activeId_ = 1;
  int nextId_ = 2;
  std::string lastError_;
  struct Pending {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
  };
  std::vector<Pending> pending_;
};

}  // namespace kalvora::engine
