/*
 * Hands a link from a second start of the program to the one already running. Both sides derive
 * the same path with SocketPath; the running side passes it to Listen, the other to Send. Listen
 * starts a thread on Run, which polls the listening socket and a wake pipe and gives each peer to
 * Serve. The end of the sender's stream marks the end of the link, and a one-byte answer confirms
 * it. Stop writes to the pipe, joins the thread and only then closes the descriptors.
 */
#include "platform/services/LinkHandoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/services/Log.h"

namespace kalvora::platform {

namespace {

constexpr int kPeerSeconds = 2;

std::string Errno(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// A folder of our own: made 0700 when missing; refused when it is a link,
// not ours, or open to others.
bool PrivateFolder(const std::string& path, std::string* error) {
  // A folder that exists already is no failure here, but it still has to pass the checks below.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = Errno(("cannot make " + path).c_str());
    return false;
  }
  struct stat st {};
  // lstat does not follow a link, so a link to a good folder fails S_ISDIR. The mask picks out the
  // group and other bits: 0700 gives 0 and passes, 0750 gives 050 and is refused.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    if (error) *error = path + " is not a private folder of this user";
    return false;
  }
  return true;
}

bool Address(const std::string& path, sockaddr_un& out) {
  std::memset(&out, 0, sizeof out);
  out.sun_family = AF_UNIX;
  // The size must stay below the array's, so that at least one zero from the memset ends the path.
  if (path.empty() || path.size() >= sizeof out.sun_path) return false;
  std::memcpy(out.sun_path, path.c_str(), path.size());
  return true;
}

void Timeouts(int fd) {
  // The limit holds for each single receive or send, not for the whole exchange; when it runs out
  // the call returns -1.
  timeval tv{kPeerSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// FNV-1a: a short stable name for a data folder's path.
std::string Hash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Takes four bits at a time from the top: shift 60 for the first digit, 0 for the sixteenth, so
  // leading zeros are kept and the name's length is fixed.
  for (int i = 0; i < 16; ++i) out += kHex[(h >> (60 - 4 * i)) & 15];
  return out;
}

}  // namespace

std::string LinkHandoff::SocketPath(const std::string& dataFolder, std::string* error) {
  std::string base;
  // Only an absolute path is accepted; unset, empty or relative values fall back to /tmp, where
  // the base folder itself must also pass PrivateFolder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    base = runtime;
  } else {
    base = "/tmp/kalvora-" + std::to_string(::geteuid());
    if (!PrivateFolder(base, error)) return {};
  }
  const std::string folder = base + "/kalvora";
  if (!PrivateFolder(folder, error)) return {};
  std::string path = folder + "/" + Hash(dataFolder) + ".sock";
  sockaddr_un a{};
  if (!Address(path, a)) {
    if (error) *error = "the runtime folder's path is too long for a socket";
    return {};
  }
  return path;
}

bool LinkHandoff::Send(const std::string& path, const std::string& text, std::string* error) {
  sockaddr_un a{};
  if (!Address(path, a)) {
    if (error) *error = "no socket path";
    return false;
  }
  // Same limit as in Serve, so a text the listener would drop fails here before connecting.
  if (text.size() > kMaxBytes) {
    if (error) *error = "the link is too long";
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = Errno("socket");
    return false;
  }
  Timeouts(fd);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && error) *error = Errno("connect");
  for (std::size_t sent = 0; ok && sent < text.size();) {
    // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a peer that has gone
    // into an error instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ok = false;
      if (error) *error = Errno("send");
    } else {
      sent += static_cast<std::size_t>(n);
    }
  }
  // Shutting down the write side makes the listener's recv return 0; without it Serve would wait
  // for more text and never answer. A listener that drops the link closes without the '1', which
  // counts as failure here.
  if (ok) {
    ::shutdown(fd, SHUT_WR);
    char reply = 0;
    ok = ::recv(fd, &reply, 1, 0) == 1 && reply == '1';
    if (!ok && error) *error = "the running program did not take the link";
  }
  ::close(fd);
  return ok;
}

LinkHandoff::~LinkHandoff() {
  Stop();
}

bool LinkHandoff::Listen(const std::string& path, std::function<void(std::string)> onLink,
                         std::string* error) {
  if (listening()) return true;
  sockaddr_un a{};
  if (!Address(path, a)) {
    if (error) *error = "no socket path";
    return false;
  }
  // Somebody answering there is a running program; a socket nobody answers
  // on is what a program that died left behind.
  {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
      const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(probe);
      if (live) {
        if (error) *error = "another instance listens at " + path;
        return false;
      }
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error) *error = path + " is not a socket of this user";
        return false;
      }
      ::unlink(path.c_str());
    }
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = Errno("socket");
    return false;
  }
  // bind creates the socket file under the umask, so 077 keeps group and others out from the
  // start. The umask belongs to the whole process and is put back at once.
  const mode_t old = ::umask(077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::umask(old);
  if (!bound || ::listen(fd, 8) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    if (error) *error = Errno(bound ? "listen" : "bind");
    ::close(fd);
    return false;
  }
  // Run and Serve read these fields without a lock, so they are set before the thread starts.
  path_ = path;
  onLink_ = std::move(onLink);
  listenFd_ = fd;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void LinkHandoff::Stop() {
  if (!listening()) return;
  // The byte wakes the endless poll in Run. Closing waits for the join, as the thread may still be
  // using the descriptors; for the same reason onLink must not call Stop, which would join its own
  // thread.
  const char byte = 0;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  for (int& w : wake_) {
    ::close(w);
    w = -1;
  }
  ::unlink(path_.c_str());
}

// Runs on the listener's thread.
void LinkHandoff::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Log("Links", Errno("poll"));
      return;
    }
    // Checked before the listening socket, so a stop wins over connections still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    Serve(peer);
    ::close(peer);
  }
}

// Runs on the listener's thread.
void LinkHandoff::Serve(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ++refused_;
    Log("Links", "a link from another user refused");
    return;
  }
  Timeouts(fd);
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0) return;  // stalled or broken: nothing taken
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each piece, so the text held never passes 4096 + 1024 = 5120 bytes.
    if (text.size() > kMaxBytes) {
      Log("Links", "a link longer than " + std::to_string(kMaxBytes) + " bytes dropped");
      return;
    }
  }
  // Confirms that the whole text arrived, before onLink runs; the sender does not wait for the
  // link to be handled.
  const char ok = '1';
  [[maybe_unused]] ssize_t n = ::send(fd, &ok, 1, MSG_NOSIGNAL);
  if (onLink_) onLink_(std::move(text));
}

}  // namespace kalvora::platform
