#include "app/Startup.h"

#include <cstdlib>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/Startup.h"
#include "lobby/invite/LinkEntry.h"
#include "lobby/news/Notices.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"
#include "ui/Presentation.h"

namespace kalvora::app {

Program::~Program() {
  if (preferences) {
    if (&platform::Preferences() == preferences.get()) {
      SaveApplicationState();
      platform::SetPreferences(nullptr);
    } else {
      preferences->Save();
    }
  }
  if (platform::AppDataFolder() == dataFolder.get()) platform::SetAppDataFolder(nullptr);
}

bool StartProgram(engine::Engine& engine, const Options& options, Program& program,
                  std::string& error) {
  // The one place the data folder and the preference store in it are made.
  program.dataFolder =
      std::make_unique<platform::DataFolder>(platform::ResolveDataFolder(options.dataDir));
  std::error_code folderError;
  if (!program.dataFolder->EnsureExists(&folderError)) {
    error = "cannot make the data folder " + program.dataFolder->root().string() + ": " +
            folderError.message();
    return false;
  }
  platform::SetAppDataFolder(program.dataFolder.get());
  program.preferences = std::make_unique<platform::FilePreferenceStore>(*program.dataFolder);
  platform::SetPreferences(program.preferences.get());
  // Before any other thread can log: the writer reads the path unlocked.
  GameManager::logFilePath = (program.dataFolder->root() / "logfile.txt").string();
  ExtentionMethods::InstallLogSink();

  engine::SceneFile::Install(engine);

  // The application controller joins here (it survives every scene), then
  // the languages, sound settings and speech (which it stops on return).
  StartOptions start;
  start.loginUserId = options.login;
  // The token comes from the environment, not the command line, which every
  // user of the machine can read.
  if (const char* token = std::getenv("KALVORA_ACCOUNT_TOKEN"); token && !options.login.empty())
    start.loginToken = token;
  const bool fresh = GeneralFunction::intance == nullptr;
  GeneralFunction* controller = StartApplication(engine, start);
  if (!controller) {
    error = "cannot create the application controller";
    return false;
  }
  if (fresh) {
    Presentation::Start(engine, controller);
    // The update check and the notifications, above every scene.
    InstallNotices(engine);
  }
  // Links and the invitation list outlive every scene, like the controller.
  LinkEntry::Create(engine);

  // Where the scenes, texts and pictures come from: an installed program must
  // name its own prefix here, never the folders it was built in.
  std::string roots;
  for (const auto& root : engine::Assets::Roots()) roots += (roots.empty() ? "" : ", ") + root;
  platform::Log("App", "assets " + roots);

  program.firstScene = options.scene.empty() ? kFirstScene : options.scene;
  if (!engine.scenes().LoadScene(program.firstScene)) {
    error = engine.scenes().lastError().empty() ? "cannot load scene " + program.firstScene
                                                : engine.scenes().lastError();
    return false;
  }
  platform::Log("App", "scene " + program.firstScene);
  return true;
}

}  // namespace kalvora::app
