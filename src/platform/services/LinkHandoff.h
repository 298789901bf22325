// The running program's door for links: a Unix stream socket in the user's
// runtime folder ($XDG_RUNTIME_DIR/kalvora/, or a private /tmp/kalvora-UID/
// folder where the session has none), one per data folder, so each profile
// has its own instance. `kalvora open URL` started while the program runs
// hands the link through it and exits.
//
// Only the same user may hand a link in: the folder is 0700, the socket
// 0600, and every connection's peer is checked with SO_PEERCRED; another
// user's connection is closed unread. A link is text of at most kMaxBytes;
// anything longer, or a peer that stalls past two seconds, is dropped. The
// text is only handed over, never interpreted here.
//
// The listener waits on poll() in a thread of its own (no busy wait) and
// calls onLink on that thread: the receiver posts it to the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kalvora::platform {

class LinkHandoff {
 public:
  static constexpr std::size_t kMaxBytes = 4096;

  // The socket's path for a data folder ("" when no private folder can be
  // made for it; error says why).
  static std::string SocketPath(const std::string& dataFolder, std::string* error = nullptr);
  // Hands text to the program listening at path; true once it took it.
  static bool Send(const std::string& path, const std::string& text, std::string* error = nullptr);

  LinkHandoff() = default;
  ~LinkHandoff();
  LinkHandoff(const LinkHandoff&) = delete;
  LinkHandoff& operator=(const LinkHandoff&) = delete;

  // Listens at path; false when another program listens there already or
  // the socket cannot be made (error says which). A stale socket left by a
  // program that died is replaced.
  bool Listen(const std::string& path, std::function<void(std::string)> onLink,
              std::string* error = nullptr);
  void Stop();
  bool listening() const { return listenFd_ >= 0; }
  // Connections refused for their peer (tests and the log).
  int refusedPeers() const { return refused_; }

 private:
  void Run();
  void Serve(int fd);

  std::string path_;
  std::function<void(std::string)> onLink_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic_int refused_{0};
};

}  // namespace kalvora::platform
