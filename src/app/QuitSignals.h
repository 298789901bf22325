// SIGTERM and SIGINT (a service manager's stop, Ctrl-C in a terminal) end
// the program as its own quit does: the loop ends after OnApplicationQuit has
// run everywhere, the preference store is saved and the process exits 0.
//
// Why a thread and not a handler: almost nothing is allowed inside a signal
// handler, and the quit runs the whole program's shutdown. So the signals
// are blocked in every thread (BlockQuitSignals, first thing in main, before
// any thread exists, so that every later thread inherits the mask) and one
// watcher thread takes them from a signalfd and posts the quit to the main
// loop, which Post() wakes. A second signal while the quit is under way ends
// the process at once, as a person pressing Ctrl-C twice expects.
#pragma once

#include <thread>

namespace kalvora::engine {
class Engine;
}

namespace kalvora::app {

// Blocks SIGTERM and SIGINT in the calling thread. Call it before any other
// thread starts; false when the mask cannot be set.
bool BlockQuitSignals();

// Watches for the signals for as long as it lives; destroy it before the
// engine. Its thread only waits and posts.
class QuitOnSignals {
 public:
  explicit QuitOnSignals(engine::Engine& engine);
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  bool watching() const { return signalFd_ >= 0; }

 private:
  void Watch();  // the watcher thread

  engine::Engine& engine_;
  int signalFd_ = -1;
  int stopFd_ = -1;  // an eventfd that ends the watch
  std::thread thread_;
};

}  // namespace kalvora::app
