#include "table/GameScene.h"

#include "core/GameManager.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GameScene)

void GameScene::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("statusText", statusText);
}

void GameScene::SetMyChips(int64_t chips) {
  myChips = chips;
  if (statusText)
    statusText->SetText("Table " + GameManager::RoomId + "  chips " + std::to_string(chips));
}

}  // namespace kalvora
