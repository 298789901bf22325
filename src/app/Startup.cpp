#include "app/Startup.h"

#include "core/Startup.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora::app {

Program::~Program() {
  if (preferences) {
    preferences->Save();
    if (&platform::Preferences() == preferences.get()) platform::SetPreferences(nullptr);
  }
  if (platform::AppDataFolder() == dataFolder.get()) platform::SetAppDataFolder(nullptr);
}

bool StartProgram(engine::Engine& engine, const Options& options, Program& program,
                  std::string& error) {
  program.dataFolder =
      std::make_unique<platform::DataFolder>(platform::ResolveDataFolder(options.dataDir));
  platform::SetAppDataFolder(program.dataFolder.get());
  program.preferences = std::make_unique<platform::FilePreferenceStore>(*program.dataFolder);
  platform::SetPreferences(program.preferences.get());

  engine::SceneFile::Install(engine);

  // The application controller joins here (it survives every scene).
  StartOptions start;
  start.dataDir = options.dataDir;
  start.loginUserId = options.login;
  if (!StartApplication(engine, start)) {
    error = "cannot create the application controller";
    return false;
  }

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
