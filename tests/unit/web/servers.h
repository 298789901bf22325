// The real servers the web client's tests talk to, each a child process on a
// free port: the HTTP fixture of tests/servers (files, scripted answers,
// faults, one printed line per request) and the devserver (the real API and
// the social-graph pictures). Plus the loop that runs a test world until a
// web call has ended, waiting for the network between frames.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/TestWorld.h"

namespace kalvora::testing {

// A node script printing JSON lines on stdout.
class NodeProcess {
 public:
  NodeProcess(std::vector<std::string> args, std::vector<std::string> env = {});
  ~NodeProcess();
  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  // Waits until a line satisfying pred has been printed (since the start).
  bool WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                   std::chrono::milliseconds timeout);
  std::vector<nlohmann::json> lines() const;

 private:
  void ReadLines(int fd);
  pid_t pid_ = -1;
  std::string error_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> lines_;
};

// A fresh folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class HttpFixture {
 public:
  // tls: serve https with the test authority's certificate for
  // 127.0.0.1/localhost ("trusted"), one for another name ("wrongname") or a
  // self-signed one ("stranger"); "" for plain http.
  explicit HttpFixture(const std::string& tls = "");
  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // http://127.0.0.1:PORT (https://localhost:PORT with TLS) + path.
  std::string url(const std::string& path) const;
  // Files served under /files/.
  const std::filesystem::path& root() const { return root_.path(); }
  void AddFile(const std::string& name, const std::string& bytes) const;
  // From now on every request to path gets this answer.
  bool Script(const std::string& path, int status, const std::string& body) const;

  // The requests seen so far, in order ({"method", "url", "headers", "body"}).
  std::vector<nlohmann::json> requests() const;
  // Requests whose url is exactly this path (with its query).
  int CountOf(const std::string& pathAndQuery) const;
  // Sends GET /ping and waits until the server has printed it: every request
  // that reached the server before is then in requests().
  bool Settle();
  // Waits until n requests have been seen.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout);

 private:
  TempDir root_;
  std::string tls_;
  std::unique_ptr<NodeProcess> process_;
  int port_ = 0;
  std::string error_;
};

class Devserver {
 public:
  explicit Devserver(bool plain);
  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  // http://127.0.0.1:PORT
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string apiBase() const { return origin() + "/api/"; }
  const std::filesystem::path& dataDir() const { return data_.path(); }

 private:
  TempDir data_;
  std::unique_ptr<NodeProcess> process_;
  int port_ = 0;
  std::string error_;
};

// Frames of the world, with a wait for the network of up to 10 ms before each,
// until done() or the real-time limit; true when done.
bool RunUntil(engine::TestWorld& world, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(15));

// A blocking request for test set-up (curl's easy interface); the body, or
// "" after an error.
std::string FetchBlocking(const std::string& url, const std::string& postBody = {},
                          int* status = nullptr);

}  // namespace kalvora::testing
