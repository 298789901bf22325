/*
 * Starts node with its standard output on a pipe, and reads that pipe on a second thread. The
 * reader parses each line, appends it to lines_ under mutex_ and wakes the waiters, which search
 * the list from its start. Destruction kills the child before joining, because the reader ends
 * only when the pipe closes.
 */
#include "support/NodeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kalvora::testing {

namespace {

std::string FindNode() {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    // Empty PATH entries are skipped: "/a::/b" tries /a/node, then /b/node.
    if (!dir.empty() && access((dir + "/node").c_str(), X_OK) == 0) return dir + "/node";
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

}  // namespace

NodeProcess::NodeProcess(std::vector<std::string> args, std::vector<std::string> env) {
  const std::string node = FindNode();
  if (node.empty()) {
    error_ = "node is not on the PATH";
    return;
  }
  args.insert(args.begin(), node);
  // These pointers lead into the strings of args, which must not change from here until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  // Close-on-exec keeps both ends out of other children; the copy dup2 puts on standard output
  // lacks the flag and survives execv.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The server must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, no death signal would come; a changed parent
    // id shows that case.
    if (getppid() != parent) _exit(127);
    for (auto& e : env) putenv(e.data());
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, the reader would never see the end of the pipe.
  close(fds[1]);
  pid_ = pid;
  reader_ = std::thread([this, fd = fds[0]] { ReadLines(fd); });
}

NodeProcess::~NodeProcess() {
  Kill();
  if (reader_.joinable()) reader_.join();
}

void NodeProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Once reaped, the id may belong to another process; -1 turns later Kill, Pause and Resume calls
  // into no-ops.
  pid_ = -1;
}

void NodeProcess::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void NodeProcess::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void NodeProcess::ReadLines(int fd) {
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one; an unfinished tail stays in pending for the
    // next read.
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      // Parsing without exceptions lets lines that are not JSON be skipped.
      auto j = nlohmann::json::parse(pending.substr(0, nl), nullptr, false);
      pending.erase(0, nl + 1);
      if (j.is_discarded()) continue;
      {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(j));
      }
      cv_.notify_all();
    }
  }
  close(fd);
}

bool NodeProcess::WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                              std::chrono::milliseconds timeout) {
  // pred runs with mutex_ held, so it must not call lines() on this object.
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; checked < lines_.size(); ++checked)
      if (pred(lines_[checked])) return true;
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A line may have arrived just as the wait timed out, so the rest is checked once more.
      for (; checked < lines_.size(); ++checked)
        if (pred(lines_[checked])) return true;
      return false;
    }
  }
}

std::vector<nlohmann::json> NodeProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

int NodeProcess::WaitForPort(const std::string& key, std::chrono::milliseconds timeout) {
  int port = 0;
  WaitForLine(
      [&](const nlohmann::json& j) {
        if (j.is_object() && j.contains(key) && j[key].is_number_integer()) {
          port = j[key].get<int>();
          return true;
        }
        return false;
      },
      timeout);
  return port;
}

}  // namespace kalvora::testing
