// The application controller as the program starts it: made from its
// template with the real game socket beside it, the web client and the state
// saver, kept for the whole run. The data folder and the preference store
// are the program's start-up's to make (app/Startup.h), before this runs.
#pragma once

#include <string>

#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"

namespace kalvora {

struct StartOptions {
  // Sign in as this account id before anything runs (bots and load runs),
  // with its account token when the server issues them.
  std::string loginUserId;
  std::string loginToken;
};

// Creates the controller (once; later calls return the same one). nullptr
// when its template cannot be built (the reason was logged).
GeneralFunction* StartApplication(engine::Engine& engine, const StartOptions& options = {});
// Makes the stored preferences durable and closes the log (pause and quit).
void SaveApplicationState();

}  // namespace kalvora
