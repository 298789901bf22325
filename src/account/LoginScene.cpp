#include "account/LoginScene.h"

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(LoginScene)

void LoginScene::Start() {
  if (GameManager::isLogin && GeneralFunction::intance)
    GeneralFunction::intance->LoadSceneWithLoadingScreen("HomeScene", 0);
}

}  // namespace kalvora
