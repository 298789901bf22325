#include "core/Startup.h"

#include "core/ConnectionIndicator.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/SocketIOGameSocket.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora {

namespace {

// Saves the store when the application goes to the background or quits: a
// phone may kill a backgrounded program without another word.
class StateSaver : public engine::Component {
 public:
  void OnApplicationPause(bool paused) override {
    if (paused) SaveApplicationState();
  }
  void OnApplicationQuit() override {
    ExtentionMethods::Log("Application Quit");
    SaveApplicationState();
  }
};

}  // namespace

GeneralFunction* StartApplication(engine::Engine& engine, const StartOptions& options) {
  if (GeneralFunction::intance) return GeneralFunction::intance;
  engine::SceneFile::Install(engine);
  auto prefab = engine::LoadPrefab("GeneralFunction");
  engine::GameObject* root = engine::Instantiate(engine, prefab, nullptr);
  if (!root) return nullptr;
  auto* gf = root->GetComponent<GeneralFunction>();
  root->AddComponent<StateSaver>();
  // After the controller's start-up wipe of old data, not before it.
  if (!options.loginUserId.empty()) {
    GameManager::UserId = options.loginUserId;
    GameManager::AccountToken = options.loginToken;
    GameManager::isLogin = true;
    // Such accounts are guests (bots, load runs): the web login finds them by id.
    GameManager::LoginType = 1;
  }
  // The stored token is masked in every log line from the first one on.
  ExtentionMethods::AddSecret(GameManager::AccountToken.get());
  // The socket connects when the lobby asks for it, not on its own.
  auto* socket = root->AddComponent<protocol::SocketIOComponent>();
  socket->autoConnect = false;
  gf->ownedSocket = std::make_unique<SocketIOGameSocket>(*socket);
  gf->socketIo = gf->ownedSocket.get();
  if (auto* indicator = root->GetComponent<ConnectionIndicator>()) indicator->socket = gf->socketIo;
  // The web client, and with it the network watch's connectivity probe.
  InstallWebServices(*gf);
  return gf;
}

void SaveApplicationState() {
  platform::Preferences().Save();
  ExtentionMethods::CloseLog();
}

}  // namespace kalvora
