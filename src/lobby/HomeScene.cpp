#include "lobby/HomeScene.h"

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HomeScene)

void HomeScene::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("statusText", statusText);
  b.Bind("practiceButton", practiceButton);
}

void HomeScene::Awake() {
  intance = this;
  if (practiceButton) practiceButton->onClick.Add([this] { OnPracticeBtn(); });
}

void HomeScene::OnPracticeBtn() {
  if (auto* gf = GeneralFunction::intance)
    gf->LoadSceneWithLoadingScreen("Practice", 0);
  else
    engine().scenes().LoadSceneAsync("Practice");
}

void HomeScene::Start() {
  auto* gf = GeneralFunction::intance;
  if (!gf || !gf->socketIo) return;
  if (!gf->socketIo->IsConnected())
    gf->StartSocket();
  else
    gf->UpdateUserDetail();
  UpdateGUI();
}

void HomeScene::UpdateGUI() {
  ++updateGuiCount;
  if (statusText)
    statusText->SetText(GameManager::PlayerName.get() + "  " + GameManager::CurrentCoinSprite() +
                        " " + ExtentionMethods::FormatAmount(GameManager::CurrentCurrency()));
}

void HomeScene::OnDestroy() {
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
