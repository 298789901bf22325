/*
 * Starts the Node servers that the web tests talk to and steps the client's frames while they
 * answer. Each server is a child process that prints JSON lines; a reader thread collects them,
 * and waiting on those lines yields first the port and later the log of requests. Servers are
 * asked for port 0, so several can run side by side. Constructors report failure through an error
 * text, which has to be checked before anything else is called, because a fixture that failed
 * early may have no process at all.
 */
#include "servers.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/services/Http.h"
#include "socketio/server_fixture.h"

namespace kalvora::testing {

namespace fs = std::filesystem;

namespace {

std::string FindNode() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t colon = dirs.find(':', start);
    // With no further colon, substr takes the rest. For "/a:/b" the first round gives "/a" and
    // moves start to 3, and the second gives "/b" and ends the loop.
    std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!dir.empty() && access((dir + "/node").c_str(), X_OK) == 0) return dir + "/node";
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// Waits for the first line that has the key with a whole number. If none comes in 20 seconds the
// result is 0, which callers treat as a failed start.
int PortFrom(NodeProcess& p, const char* key) {
  int port = 0;
  p.WaitForLine(
      [&](const nlohmann::json& j) {
        if (j.is_object() && j.contains(key) && j[key].is_number_integer()) {
          port = j[key].get<int>();
          return true;
        }
        return false;
      },
      std::chrono::seconds(20));
  return port;
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  // libcurl takes any other count as a write error and ends the transfer.
  return size * count;
}

}  // namespace

// ------------------------------------------------------------ processes ---

NodeProcess::NodeProcess(std::vector<std::string> args, std::vector<std::string> env) {
  const std::string node = FindNode();
  if (node.empty()) {
    error_ = "node is not on the PATH";
    return;
  }
  args.insert(args.begin(), node);
  // These pointers refer to the strings inside args, which must not change from here until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  // Close-on-exec keeps the pipe out of other children. One that inherited the write end would
  // hold it open, and the reader would never see the end. The dup2 copy on stdout does not carry
  // the flag.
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
    // If the parent died between fork and prctl, the death signal would never come. A changed
    // parent id reveals that case.
    if (getppid() != parent) _exit(127);
    for (auto& e : env) putenv(e.data());
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
    // test process.
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the stream and the join in
  // the destructor would hang.
  close(fds[1]);
  pid_ = pid;
  reader_ = std::thread([this, fd = fds[0]] { ReadLines(fd); });
}

NodeProcess::~NodeProcess() {
  // The order matters: killing the child closes its end of the pipe, which ends the reader's loop
  // and lets join return.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void NodeProcess::ReadLines(int fd) {
  std::string pending;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    // One read may bring several lines or only part of one. Whole lines are taken out and an
    // unfinished tail waits for the next read.
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      // Parses without exceptions, so output that is not JSON is skipped.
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
  // Lines that arrived before the call count too, and each is tested once per call. The predicate
  // runs with the mutex held, so it must not call lines(), which locks the same mutex.
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; checked < lines_.size(); ++checked)
      if (pred(lines_[checked])) return true;
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A line may have arrived just as the time ran out, so the rest is checked once more before
      // giving up.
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

TempDir::TempDir() {
  std::string pattern = ::testing::TempDir() + "kalvora-web-XXXXXX";
  // mkdtemp replaces the X's in place. On failure the path stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

// -------------------------------------------------------------- fixture ---

HttpFixture::HttpFixture(const std::string& tls) : tls_(tls) {
  std::vector<std::string> args = {
      std::string(KALVORA_SOURCE_DIR) + "/tests/servers/http-fixture.js", "--port", "0", "--root",
      root_.path().string()};
  if (!tls.empty()) {
    const auto& certs = TestCertificates();
    if (!certs.error.empty()) {
      error_ = certs.error;
      return;
    }
    // Any other non-empty name gets the stranger's certificate.
    const bool trusted = tls == "trusted", wrong = tls == "wrongname";
    args.insert(args.end(), {"--cert",
                             trusted ? certs.serverCert
                             : wrong ? certs.wrongNameCert
                                     : certs.strangerCert,
                             "--key",
                             trusted ? certs.serverKey
                             : wrong ? certs.wrongNameKey
                                     : certs.strangerKey});
  }
  process_ = std::make_unique<NodeProcess>(std::move(args));
  if (!process_->running()) {
    error_ = process_->error();
    return;
  }
  port_ = PortFrom(*process_, "port");
  if (port_ <= 0) error_ = "the HTTP fixture did not report its port";
}

std::string HttpFixture::url(const std::string& path) const {
  return (tls_.empty() ? "http://127.0.0.1:" : "https://localhost:") + std::to_string(port_) + path;
}

void HttpFixture::AddFile(const std::string& name, const std::string& bytes) const {
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before a test asks for the file.
  std::ofstream(root_.path() / name, std::ios::binary | std::ios::trunc) << bytes;
}

bool HttpFixture::Script(const std::string& path, int status, const std::string& body) const {
  const std::string text =
      nlohmann::json{{"path", path}, {"status", status}, {"body", body}}.dump();
  int code = 0;
  return FetchBlocking(url("/__script"), text, &code) == "scripted" && code == 200;
}

std::vector<nlohmann::json> HttpFixture::requests() const {
  std::vector<nlohmann::json> out;
  for (auto& line : process_->lines())
    if (line.contains("request")) out.push_back(line["request"]);
  return out;
}

int HttpFixture::CountOf(const std::string& pathAndQuery) const {
  int n = 0;
  for (auto& r : requests())
    if (r["url"] == pathAndQuery) ++n;
  return n;
}

bool HttpFixture::Settle() {
  // The marker holds the number of requests logged so far, and each one adds to that number, so no
  // two are alike. After 3 requests it is "/ping?settle=3". Once it shows up in the log, the lines
  // printed before it have been read as well.
  const std::string marker = "/ping?settle=" + std::to_string(requests().size());
  if (FetchBlocking(url(marker)) != "pong") return false;
  return process_->WaitForLine(
      [&](const nlohmann::json& j) {
        return j.contains("request") && j["request"]["url"] == marker;
      },
      std::chrono::seconds(10));
}

bool HttpFixture::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) {
  // Counting inside the predicate works because WaitForLine shows it each line just once.
  std::size_t seen = 0;
  return process_->WaitForLine(
      [&](const nlohmann::json& j) { return j.contains("request") && ++seen >= n; }, timeout);
}

// ------------------------------------------------------------ devserver ---

Devserver::Devserver(bool plain) {
  std::vector<std::string> args = {std::string(KALVORA_SOURCE_DIR) + "/devserver/src/main.js",
                                   "--port",
                                   "0",
                                   "--data",
                                   data_.path().string(),
                                   "--bots",
                                   "off",
                                   "--quiet"};
  if (plain) args.push_back("--plain");
  process_ = std::make_unique<NodeProcess>(
      std::move(args), std::vector<std::string>{std::string("KALVORA_TOOL=") + KALVORA_TOOL_PATH});
  if (!process_->running()) {
    error_ = process_->error();
    return;
  }
  port_ = PortFrom(*process_, "listening");
  if (port_ <= 0) error_ = "the devserver did not start (is devserver/node_modules there?)";
}

// ----------------------------------------------------------------- loop ---

bool RunUntil(engine::TestWorld& world, const std::function<bool()>& done,
              std::chrono::milliseconds limit) {
  auto& http = platform::HttpService::Of(world.engine());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Waits briefly on the network instead of spinning. The deadline is real time, independent of
    // the world's clock.
    http.WaitForActivity(0.01);
    world.Frames(1);
  }
  return true;
}

std::string FetchBlocking(const std::string& url, const std::string& postBody, int* status) {
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
  // Keeps libcurl from using signals for timeouts, which is not sound in a process with other
  // threads such as the reader.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A body turns the request into a POST. libcurl does not copy it, so postBody has to live until
  // the transfer ends, as it does here.
  if (!postBody.empty()) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody.size()));
  }
  const CURLcode rc = curl_easy_perform(easy);
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(easy);
  if (status) *status = static_cast<int>(code);
  // An HTTP error status still returns its body; only a failed transfer gives an empty string. The
  // status is 0 if no response came.
  return rc == CURLE_OK ? body : std::string();
}

}  // namespace kalvora::testing
