#include "core/Startup.h"

#include <memory>

#include "core/ConnectionIndicator.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/SocketIOGameSocket.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/DataFolder.h"
#include "platform/services/FilePreferenceStore.h"
#include "platform/services/PreferenceStore.h"
#include "ui/Presentation.h"

namespace kalvora {

namespace {

std::unique_ptr<platform::DataFolder> g_folder;
std::unique_ptr<platform::FilePreferenceStore> g_store;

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
  if (auto* existing = platform::AppDataFolder()) {
    // The program made its data folder and store already.
    GameManager::logFilePath = (existing->root() / "logfile.txt").string();
  } else if (!options.inMemory && !g_folder) {
    g_folder = std::make_unique<platform::DataFolder>(platform::ResolveDataFolder(options.dataDir));
    g_folder->EnsureExists();
    platform::SetAppDataFolder(g_folder.get());
    g_store = std::make_unique<platform::FilePreferenceStore>(*g_folder);
    platform::SetPreferences(g_store.get());
    // Before any other thread can log: the writer reads the path unlocked.
    GameManager::logFilePath = (g_folder->root() / "logfile.txt").string();
  }
  ExtentionMethods::InstallLogSink();

  engine::SceneFile::Install(engine);
  auto prefab = engine::LoadPrefab("GeneralFunction");
  engine::GameObject* root = engine::Instantiate(engine, prefab, nullptr);
  if (!root) return nullptr;
  auto* gf = root->GetComponent<GeneralFunction>();
  root->AddComponent<StateSaver>();
  // After the controller's start-up wipe of old data, not before it.
  if (!options.loginUserId.empty()) {
    GameManager::UserId = options.loginUserId;
    GameManager::isLogin = true;
    // Such accounts are guests (bots, load runs): the web login finds them by id.
    GameManager::LoginType = 1;
  }
  // The socket connects when the lobby asks for it, not on its own.
  auto* socket = root->AddComponent<protocol::SocketIOComponent>();
  socket->autoConnect = false;
  gf->ownedSocket = std::make_unique<SocketIOGameSocket>(*socket);
  gf->socketIo = gf->ownedSocket.get();
  if (auto* indicator = root->GetComponent<ConnectionIndicator>()) indicator->socket = gf->socketIo;
  // The web client, and with it the network watch's connectivity probe.
  InstallWebServices(*gf);
  // Languages, sound settings and speech (which the controller stops on return).
  Presentation::Start(engine, gf);
  return gf;
}

void SaveApplicationState() {
  platform::Preferences().Save();
  ExtentionMethods::CloseLog();
}

void StopApplication() {
  SaveApplicationState();
  platform::SetPreferences(nullptr);
  g_store.reset();
  platform::SetAppDataFolder(nullptr);
  g_folder.reset();
}

}  // namespace kalvora
