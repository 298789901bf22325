// `kalvora open URL` and the running program's door for links. A start with
// a link first offers it to the program already running on the same data
// folder (through the local socket of platform/services/LinkHandoff.h); when
// that one takes it, this start ends there. Otherwise this program listens
// on that socket for as long as it runs, and takes its own link itself once
// it has started. Links go to the link entry (lobby/invite/LinkEntry.h) on
// the main thread.
#pragma once

#include <string>

#include "app/Options.h"
#include "platform/engine/Engine.h"
#include "platform/services/LinkHandoff.h"

namespace kalvora::app {

// The socket path of the data folder the options name ("" when none).
std::string LinkSocketPath(const Options& o);

// True when the options' link went to a running program.
bool HandLinkToRunningProgram(const Options& o);

class LinkDoor {
 public:
  LinkDoor(engine::Engine& engine, const Options& o);
  ~LinkDoor() = default;
  LinkDoor(const LinkDoor&) = delete;
  LinkDoor& operator=(const LinkDoor&) = delete;

 private:
  platform::LinkHandoff handoff_;
};

}  // namespace kalvora::app
