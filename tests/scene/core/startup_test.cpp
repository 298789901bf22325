// The program's one start-up: the data folder, the preference store in it
// and the log file are made there, before the application controller, and
// given back when the run ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Options.h"
#include "app/Startup.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/DataFolder.h"
#include "platform/services/FilePreferenceStore.h"
#include "platform/services/PreferenceStore.h"
#include "support/Files.h"

namespace kalvora {
namespace {

TEST(StartupTest, TheDataFolderTheStoreAndTheLogAreMadeOnceBeforeTheController) {
  testing::TempDir temp;
  const auto folder = temp.path() / "not" / "yet" / "there";
  GameManager::ResetForTests();
  {
    engine::TestWorld world;
    app::Options options;
    options.headless = true;
    options.dataDir = folder.string();
    options.scene = "Login";
    app::Program program;
    std::string error;
    ASSERT_TRUE(app::StartProgram(world.engine(), options, program, error)) << error;
    ASSERT_NE(platform::AppDataFolder(), nullptr);
    EXPECT_EQ(platform::AppDataFolder()->root(), folder);
    EXPECT_EQ(&platform::Preferences(), program.preferences.get());
    EXPECT_EQ(GameManager::logFilePath, (folder / "logfile.txt").string());
    ASSERT_NE(GeneralFunction::intance, nullptr);
    // The controller's data-version mark went into the store in the folder.
    EXPECT_EQ(platform::Preferences().GetInt("DeleteAllLocalDataVerstion", 0), 4);
    world.Frames(1);
  }
  // Given back and durable: the store is no longer the program's, and what
  // was stored is in the folder for the next run.
  EXPECT_EQ(platform::AppDataFolder(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder / "logfile.txt"));
  platform::DataFolder again(folder);
  platform::FilePreferenceStore store(again);
  EXPECT_EQ(store.GetInt("DeleteAllLocalDataVerstion"), 4);
  GameManager::ResetForTests();
}

}  // namespace
}  // namespace kalvora
