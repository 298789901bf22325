/*
 * Runs a Node socket.io server as a child process and turns its stdout into JSON lines that tests
 * can wait on. Spawn checks what the server needs, forks it with its stdout on a pipe and starts a
 * reader thread, then blocks until the child prints its port. The reader appends to lines_ under
 * mutex_ and signals cv_, which WaitForLine sleeps on. The reader ends only when the pipe closes,
 * so the child has to be dead before the thread is joined. TLS fixtures share one set of
 * certificates, made with openssl at first use and deleted at process exit.
 */
#include "server_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kalvora::testing {

namespace {

namespace fs = std::filesystem;

std::string ServersDir() {
  return std::string(KALVORA_SOURCE_DIR) + "/tests/servers";
}

// Searches PATH from left to right and gives an empty string when no entry holds an executable
// node. Empty entries are skipped: "/a::/b" tries /a/node, then /b/node. An unset PATH falls back
// to the usual system directories.
std::string FindNode() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/node";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// The command goes through the shell as it stands, so paths in it must need no quoting; those
// built from the mkdtemp template below do not. True only for exit status 0.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// The result of Spawn is not returned here: port_ stays 0 on failure, so a test has to check ok()
// before using the server.
FixtureServer::FixtureServer(FixtureOptions options) : options_(options) {
  Spawn(0);
}

// The kill must come before the join, because ReadLines blocks in read until the child's end of
// the pipe closes.
FixtureServer::~FixtureServer() {
  if (pid_ > 0) {
    kill(pid_, SIGCONT);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

std::string FixtureServer::url() const {
  return url(options_.tls != FixtureOptions::Tls::None ? "localhost" : "127.0.0.1");
}

std::string FixtureServer::url(const std::string& host) const {
  const bool tls = options_.tls != FixtureOptions::Tls::None;
  return std::string(tls ? "wss://" : "ws://") + host + ":" + std::to_string(port_);
}

// Port 0 asks for any free port, and Restart passes the former one. On failure error_ holds the
// reason and port_ is left untouched. A failure after the fork leaves pid_ set, so the caller
// still has a process to kill.
bool FixtureServer::Spawn(int port) {
  const std::string node = FindNode();
  if (node.empty()) {
    error_ = "node is not on the PATH";
    return false;
  }
  const std::string dir = ServersDir();
  if (!fs::exists(dir + "/node_modules/socket.io")) {
    error_ = dir + "/node_modules is missing: run scripts/deps (npm ci in tests/servers)";
    return false;
  }
  std::vector<std::string> args = {node,
                                   dir + "/socketio-fixture.js",
                                   "--port",
                                   std::to_string(port),
                                   "--ping-interval",
                                   std::to_string(options_.pingInterval),
                                   "--ping-timeout",
                                   std::to_string(options_.pingTimeout),
                                   "--max-payload",
                                   std::to_string(options_.maxPayload)};
  if (options_.tls != FixtureOptions::Tls::None) {
    // Only a TLS fixture reaches this, so plain tests run without openssl.
    const auto& certs = TestCertificates();
    if (!certs.error.empty()) {
      error_ = certs.error;
      return false;
    }
    switch (options_.tls) {
      case FixtureOptions::Tls::Trusted:
        args.insert(args.end(), {"--cert", certs.serverCert, "--key", certs.serverKey});
        break;
      // Stranger has the right names but no known authority behind it, while WrongName has the
      // known authority but the wrong name. Each one therefore breaks a single part of the
      // client's verification.
      case FixtureOptions::Tls::Stranger:
        args.insert(args.end(), {"--cert", certs.strangerCert, "--key", certs.strangerKey});
        break;
      case FixtureOptions::Tls::WrongName:
        args.insert(args.end(), {"--cert", certs.wrongNameCert, "--key", certs.wrongNameKey});
        break;
      case FixtureOptions::Tls::None:
        break;
    }
  }
  if (options_.trace) args.push_back("--trace");
  if (!options_.refuse.empty()) args.insert(args.end(), {"--refuse", options_.refuse});
  // The pointers refer into the strings of args, which must not change from here to execv.
  // Building the array before fork also keeps allocation out of the child, where another thread's
  // heap lock could remain held for good.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the pipe out of other programs this process starts; a stray copy of the
  // write end would hold back end of file after the server dies. The dup2 below clears the flag on
  // the child's stdout alone.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The server must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Covers a parent that died between fork and prctl: the death signal would then never come,
    // but the parent id has already changed.
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent's own write end must go, or read would never report end of file and joining the
  // reader would hang.
  close(fds[1]);
  if (reader_.joinable()) reader_.join();  // the previous process's pipe ended
  {
    // Cleared only after the old reader has finished, so no late line of the previous process, its
    // port line above all, can pass for output of the new one.
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  pid_ = pid;
  reader_ = std::thread([this, fd = fds[0]] { ReadLines(fd); });
  int found = 0;
  WaitForLine(
      [&](const nlohmann::json& j) {
        if (j.is_object() && j.contains("port") && j["port"].is_number_integer()) {
          found = j["port"].get<int>();
          return true;
        }
        return false;
      },
      std::chrono::seconds(15));
  // Zero means that no port line came within the 15 seconds.
  if (found <= 0) {
    error_ = "the fixture server did not report its port";
    return false;
  }
  port_ = found;
  return true;
}

// Runs on reader_ and owns fd. Text is kept in pending until its newline arrives: reads of
// {"port":4 and then 1} plus a newline give one line, {"port":41}. A last piece without a newline
// is dropped.
void FixtureServer::ReadLines(int fd) {
  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      // With exceptions turned off, output that is not JSON comes back as discarded and is
      // skipped; a throw here would end the whole test process.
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

// Leaves the reader and lines_ alone, so earlier output can still be inspected. port_ stays too,
// because Restart needs it. With pid_ at -1, further calls to Kill, Pause or Resume do nothing.
void FixtureServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool FixtureServer::Restart() {
  Kill();
  const int port = port_;
  // The port was just freed; a short retry covers a slow release.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // ok() is false while the server is down and turns true again only when Spawn succeeds.
    port_ = 0;
    if (Spawn(port)) return true;
    // A child that started but reported no port must die before the next attempt, since Spawn
    // joins its reader.
    if (pid_ > 0) Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void FixtureServer::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void FixtureServer::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

// pred runs with mutex_ held, so it must not call lines() or WaitForLine on this server. Lines
// printed before the call count as well, and checked makes sure that each line is tested once per
// call.
bool FixtureServer::WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                                std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; checked < lines_.size(); ++checked)
      if (pred(lines_[checked])) return true;
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A line may have arrived just as the wait timed out, so the rest is tested once more before
      // giving up.
      for (; checked < lines_.size(); ++checked)
        if (pred(lines_[checked])) return true;
      return false;
    }
  }
}

std::vector<nlohmann::json> FixtureServer::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

const Certificates& TestCertificates() {
  // The static runs this once, even with several threads calling. A failure is kept as well: later
  // callers get the same error without another try.
  static const Certificates certs = [] {
    Certificates c;
    char tmpl[] = "/tmp/kalvora-certs-XXXXXX";
    if (!mkdtemp(tmpl)) {
      c.error = "mkdtemp failed";
      return c;
    }
    c.dir = tmpl;
    const std::string d = c.dir;
    c.caCert = d + "/ca.pem";
    c.serverCert = d + "/server.pem";
    c.serverKey = d + "/server.key";
    c.strangerCert = d + "/stranger.pem";
    c.strangerKey = d + "/stranger.key";
    c.wrongNameCert = d + "/wrong.pem";
    c.wrongNameKey = d + "/wrong.key";
    const std::string usage =
        "basicConstraints=CA:FALSE\n"
        "keyUsage=digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it.
    std::ofstream(d + "/server.ext") << usage << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    std::ofstream(d + "/wrong.ext") << usage << "subjectAltName=DNS:elsewhere.invalid\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The chain stops at the first failure. The authority comes first because both signing steps
    // read ca.pem and ca.key, and each request must exist before it is signed.
    bool ok =
        Run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + c.caCert +
            " -days 2 -subj /CN=kalvora-test-ca -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign") &&
        Run("openssl req" + ec + " -keyout " + c.serverKey + " -out " + d +
            "/server.csr -subj /CN=localhost") &&
        Run("openssl x509 -req -in " + d + "/server.csr -CA " + c.caCert + " -CAkey " + d +
            "/ca.key -CAcreateserial -out " + c.serverCert + " -days 2 -extfile " + d +
            "/server.ext") &&
        Run("openssl req" + ec + " -keyout " + c.wrongNameKey + " -out " + d +
            "/wrong.csr -subj /CN=elsewhere.invalid") &&
        Run("openssl x509 -req -in " + d + "/wrong.csr -CA " + c.caCert + " -CAkey " + d +
            "/ca.key -CAcreateserial -out " + c.wrongNameCert + " -days 2 -extfile " + d +
            "/wrong.ext") &&
        // Valid for the same names, but signed by no authority the client knows.
        Run("openssl req -x509" + ec + " -keyout " + c.strangerKey + " -out " + c.strangerCert +
            " -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost");
    if (!ok) c.error = "openssl could not make the test certificates";
    return c;
  }();
  return certs;
}

Certificates::~Certificates() {
  // An empty dir means mkdtemp failed and there is nothing to remove. The error_code overload
  // keeps a failed removal from throwing out of the destructor.
  if (!dir.empty()) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

// The condition is tested before the clock, so even a zero timeout gives it one chance. It runs on
// the calling thread, and a slow condition can overrun the timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kalvora::testing
