// The npm socket.io server of tests/servers, run as a child process for one
// test: started on a free port, stopped, continued, killed and restarted on
// the same port. Its stdout lines ({"port": N}, {"connection": SID} ...) are
// collected so a test can wait for what the server saw.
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

struct FixtureOptions {
  int pingInterval = 25000;  // ms
  int pingTimeout = 20000;   // ms
  long maxPayload = 1000000;
  // wss with one of the certificates of TestCertificates().
  enum class Tls { None, Trusted, Stranger, WrongName } tls = Tls::None;
  bool trace = false;  // the server prints every message packet it receives
  std::string refuse;  // answer every CONNECT with a CONNECT_ERROR of this message
};

class FixtureServer {
 public:
  explicit FixtureServer(FixtureOptions options = {});
  ~FixtureServer();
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

  // Waits until a line satisfying pred has been printed (since the start).
  bool WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                   std::chrono::milliseconds timeout);
  std::vector<nlohmann::json> lines() const;

 private:
  bool Spawn(int port);
  void ReadLines(int fd);

  FixtureOptions options_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> lines_;
};

// Certificates made once per test process with the openssl command: a test
// authority and a server certificate it signed for 127.0.0.1 and localhost;
// one it signed for another name only; and a self-signed certificate for
// the right names that nobody trusts. Removed when the process ends.
struct Certificates {
  std::string dir;
  std::string caCert;
  std::string serverCert, serverKey;
  std::string wrongNameCert, wrongNameKey;
  std::string strangerCert, strangerKey;
  std::string error;
  ~Certificates();
};
const Certificates& TestCertificates();

// Waits for a condition, checking it every few milliseconds, up to timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace kalvora::testing
