// Start-up of the program on an engine, the same for the window and for
// --headless: the persistent data folder and the preference store, scene
// files, then the first scene. Parts of the program that must live from the
// first frame (the application controller) join in StartProgram, before the
// first scene loads.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/engine/Engine.h"
#include "platform/services/DataFolder.h"
#include "platform/services/FilePreferenceStore.h"

namespace kalvora::app {

// The scene a plain start opens.
inline constexpr const char* kFirstScene = "Login";

// What start-up made; the run keeps it until the engine is gone.
struct Program {
  std::unique_ptr<platform::DataFolder> dataFolder;
  std::unique_ptr<platform::FilePreferenceStore> preferences;
  std::string firstScene;

  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Takes the services back from the process-wide pointers.
  ~Program();
};

bool StartProgram(engine::Engine& engine, const Options& options, Program& program,
                  std::string& error);

}  // namespace kalvora::app
