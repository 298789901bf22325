/*
 * Brings the update check and the notifications into the engine at most once, taking a live update
 * manager as the sign that they are already there.
 */
#include "lobby/news/Notices.h"

#include <string>

#include "core/ExtentionMethods.h"
#include "lobby/news/UpdateGameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

bool InstallNotices(engine::Engine& engine) {
  if (QV::UpdateGameManager::intance) return true;
  auto prefab = engine::LoadPrefab("Notices");
  std::string error;
  engine::GameObject* go = prefab ? engine::Instantiate(engine, prefab, nullptr, &error) : nullptr;
  if (!go) {
    // error is still empty when the prefab did not load, because Instantiate is then not called.
    ExtentionMethods::Log("Update check and notifications unavailable : " +
                          (error.empty() ? std::string("no template") : error));
    return false;
  }
  return true;
}

}  // namespace kalvora
