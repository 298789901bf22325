// Where a link handed to the program enters it: from `kalvora open URL` (the
// command line, or a second start through the local socket) and from the
// desktop's kalvora:// handler. The text is untrusted: it is bounded, a
// kalvora://open?link= address is unwrapped with strict percent-decoding, a
// short link of the link service is resolved through the service (a GET
// that asks for JSON, its answer bounded), and whatever comes out is handed
// to the application controller's link decoding (DeepLinks), which only
// ever reads it as Base64 JSON. Nothing in a link is run or opened.
//
// Main thread only; Receive may be posted from any thread.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace kalvora {

class LinkEntry : public engine::Component {
 public:
  static inline LinkEntry* intance = nullptr;

  // Links received so far and links refused (tests, the log).
  int received = 0;
  int refused = 0;

  void Receive(const std::string& text);
  // Posts Receive to the main thread of the engine (from any thread).
  static void Post(engine::Engine& engine, std::string text);

  // The program's entry on a persistent object (once), with the invitation
  // list beside it.
  static LinkEntry* Create(engine::Engine& engine);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Coroutine Resolve(std::string shortLink);
};

}  // namespace kalvora
