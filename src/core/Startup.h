// The program's start and end: the data folder and the preference store in
// it, the log file, and the application controller made from its template
// with the real game socket beside it, kept for the whole run.
#pragma once

#include <string>

#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"

namespace kalvora {

struct StartOptions {
  // The data folder ("" for the usual place: $XDG_DATA_HOME/kalvora ...).
  std::string dataDir;
  // Keep everything in memory: no data folder, no log file (tests, tools).
  bool inMemory = false;
  // Sign in as this account id before anything runs (bots and load runs).
  std::string loginUserId;
};

// Creates the controller (once; later calls return the same one). nullptr
// when its template cannot be built (the reason was logged).
GeneralFunction* StartApplication(engine::Engine& engine, const StartOptions& options = {});
// Makes the stored preferences durable and closes the log (pause and quit).
void SaveApplicationState();
// Saves, then lets go of the data folder and the store (after the engine's
// last frame).
void StopApplication();

}  // namespace kalvora
