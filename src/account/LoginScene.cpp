#include "account/LoginScene.h"

#include <random>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/Response.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(LoginScene)

void LoginScene::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("guestButton", guestButton);
  b.BindOptional("statusText", statusText);
}

void LoginScene::Start() {
  if (GameManager::isLogin && GeneralFunction::intance) {
    if (guestButton) guestButton->gameObject()->SetActive(false);
    GeneralFunction::intance->LoadSceneWithLoadingScreen("HomeScene", 0);
    return;
  }
  if (guestButton) guestButton->onClick.Add([this] { PlayAsGuest(); });
}

void LoginScene::PlayAsGuest() {
  if (busy_ || !WebSeviceData::intance) return;
  busy_ = true;
  StartCoroutine(GuestSignUp());
}

engine::Coroutine LoginScene::GuestSignUp() {
  std::random_device rd;
  const std::string name = "PC User" + std::to_string(1000 + rd() % 9000);
  GameManager::LoginType = 1;
  GameManager::FirstName = name;
  GameManager::PlayerName = name;
  GameManager::PlayerGender = 1;
  GameManager::ProfileType = 1;
  GameManager::AvatarIndex = 0;
  if (statusText) statusText->SetText("Signing in...");
  co_await WebSeviceData::intance->signUpWebService();
  busy_ = false;
  const protocol::Json& answer = WebSeviceData::userData;
  if (WebSeviceData::networkError) {
    if (statusText) statusText->SetText("");
    if (GeneralFunction::intance) GeneralFunction::intance->showToast("Opps! No Network.", 2.5f);
    co_return;
  }
  if (protocol::StatusCode(answer) != 200) {
    if (statusText) statusText->SetText("");
    if (GeneralFunction::intance)
      GeneralFunction::intance->showToast(protocol::Message(answer), 2.5f);
    co_return;
  }
  const protocol::Json* content = protocol::Content(answer);
  GameManager::UserId = content ? protocol::MyStr(*content, "UserId") : std::string();
  GameManager::isLogin = true;
  if (GeneralFunction::intance)
    GeneralFunction::intance->LoadSceneWithLoadingScreen("HomeScene", 0);
}

}  // namespace kalvora
