// A node script run as a child process for one test, printing one JSON value
// a line on its standard output (its port, the requests it saw ...). The
// lines are collected on a thread of their own so that a test can wait for
// what the script has said. The child is killed with the test, even when the
// test crashes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace kalvora::testing {

class NodeProcess {
 public:
  // args: the script and its arguments; env: "NAME=value" entries added to
  // the child's environment.
  explicit NodeProcess(std::vector<std::string> args, std::vector<std::string> env = {});
  ~NodeProcess();  // killed and reaped
  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  // False (with the reason in error()) when it could not be started.
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

  void Kill();    // SIGKILL (a stopped child first continued), reaped
  void Pause();   // SIGSTOP
  void Resume();  // SIGCONT

  // Waits until a line satisfying pred has been printed (since the start).
  bool WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                   std::chrono::milliseconds timeout);
  std::vector<nlohmann::json> lines() const;
  // The whole number the script prints under key ({"port": N}) once it
  // listens; 0 when no such line comes within the timeout.
  int WaitForPort(const std::string& key, std::chrono::milliseconds timeout);

 private:
  void ReadLines(int fd);

  pid_t pid_ = -1;
  std::string error_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> lines_;
};

}  // namespace kalvora::testing
