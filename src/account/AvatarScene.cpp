#include "account/AvatarScene.h"

#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(AvatarScene)

void AvatarScene::CloseEditor() {
  ++closeCount;
  if (GeneralFunction::intance)
    GeneralFunction::intance->LoadSceneWithLoadingScreen("HomeScene", 0);
}

}  // namespace kalvora
