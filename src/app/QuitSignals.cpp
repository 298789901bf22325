/*
 * Turns SIGTERM and SIGINT into a quit posted to the engine's loop. The mask and the signalfd
 * share one signal set, because a signal left unblocked would take its default action instead of
 * waiting to be read. The constructor opens both descriptors before it starts the thread; the
 * destructor wakes that thread through the eventfd, joins it, and only then closes them.
 */
#include "app/QuitSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"

namespace kalvora::app {

namespace {

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

bool BlockQuitSignals() {
  const sigset_t set = QuitSet();
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

QuitOnSignals::QuitOnSignals(engine::Engine& engine) : engine_(engine) {
  const sigset_t set = QuitSet();
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) {
    platform::Log("App", "cannot watch for SIGTERM and SIGINT; they end the program at once");
    if (signalFd_ >= 0) ::close(signalFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
    // Back to -1, so that watching() answers false and the destructor does not close them a second
    // time.
    signalFd_ = stopFd_ = -1;
    return;
  }
  thread_ = std::thread([this] { Watch(); });
}

QuitOnSignals::~QuitOnSignals() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (signalFd_ >= 0) ::close(signalFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

// The watcher thread: waits on the two descriptors, never spins.
void QuitOnSignals::Watch() {
  int received = 0;
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the signal: when both are ready, the thread ends without posting to the
    // engine.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info{};
    if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    const int signo = static_cast<int>(info.ssi_signo);
    const std::string name = signo == SIGINT ? "SIGINT" : "SIGTERM";
    if (++received > 1) {
      platform::Log("App", name + " again: stopping at once");
      // Skips destructors and exit handlers; the status is 130 for SIGINT (2) and 143 for SIGTERM
      // (15).
      std::_Exit(128 + signo);
    }
    platform::Log("App", name + ": quitting");
    engine_.Post([&engine = engine_] {
      if (!engine.quitting()) engine.ApplicationQuit();
    });
  }
}

}  // namespace kalvora::app
