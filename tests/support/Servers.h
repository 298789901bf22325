// The real servers the tests talk to, each a child process on a free port:
// the HTTP fixture of tests/servers (files, scripted answers, faults, one
// printed line per request), the npm socket.io server of tests/servers
// (stopped, continued, killed and restarted on the same port), and the
// devserver (the real API and game). Plus the waits a test needs around them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/TestWorld.h"
#include "support/Files.h"
#include "support/NodeProcess.h"

namespace kalvora::testing {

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

struct FixtureOptions {
  int pingInterval = 25000;  // ms
  int pingTimeout = 20000;   // ms
  long maxPayload = 1000000;
  // wss with one of the certificates of TestCertificates().
  enum class Tls { None, Trusted, Stranger, WrongName } tls = Tls::None;
  bool trace = false;  // the server prints every message packet it receives
  std::string refuse;  // answer every CONNECT with a CONNECT_ERROR of this message
};

// The socket.io server. Its lines ({"port": N}, {"connection": SID} ...) are
// collected so a test can wait for what the server saw.
class FixtureServer {
 public:
  explicit FixtureServer(FixtureOptions options = {});
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // False (with the reason in error()) when the server did not come up.
  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // ws://127.0.0.1:PORT, or wss://localhost:PORT with TLS.
  std::string url() const;
  std::string url(const std::string& host) const;

  void Kill();     // SIGKILL, reaped
  bool Restart();  // on the same port; waits until it listens
  void Pause();    // SIGSTOP
  void Resume();   // SIGCONT

  // Waits until a line satisfying pred has been printed (since the last start).
  bool WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                   std::chrono::milliseconds timeout);
  std::vector<nlohmann::json> lines() const;

 private:
  bool Spawn(int port);

  FixtureOptions options_;
  std::unique_ptr<NodeProcess> process_;
  int port_ = 0;
  std::string error_;
};

// The devserver with its data in a fresh folder, bots off, quiet. It settles
// hands through kalvora-tool: a test program that starts it depends on the
// kalvora-tool target.
class Devserver {
 public:
  // plain: the cipher off (bodies in clear on the wire).
  explicit Devserver(bool plain);
  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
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

// Waits for a condition that another thread makes true, checking it every
// few milliseconds, up to timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A blocking request for test set-up (curl's easy interface); the body, or
// "" after an error.
std::string FetchBlocking(const std::string& url, const std::string& postBody = {},
                          int* status = nullptr);

}  // namespace kalvora::testing
