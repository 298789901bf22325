/*
 * Starts the node servers that network tests talk to, and offers the waits and the blocking fetch
 * those tests need. Each server is a NodeProcess that prints JSON lines: the first wait is for the
 * line with its port, from which the URLs are built, and later lines tell what the server saw. A
 * failed start leaves its reason in error_. TLS variants take their files from the shared test
 * certificates, so that object must be free of errors before a process is started with them.
 */
#include "support/Servers.h"

#include <curl/curl.h>

#include <thread>

#include "platform/services/Http.h"
#include "support/Certificates.h"

namespace kalvora::testing {

namespace fs = std::filesystem;

namespace {

const std::string kServersDir = std::string(KALVORA_SOURCE_DIR) + "/tests/servers";
constexpr std::chrono::seconds kStartLimit{20};

// libcurl takes a count other than the one it passed as a write error and aborts, so the full size
// is returned.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

// -------------------------------------------------------- HTTP fixture ---

HttpFixture::HttpFixture(const std::string& tls) : tls_(tls) {
  // With port 0 the number is not known in advance; it is read below from what the script prints.
  std::vector<std::string> args = {kServersDir + "/http-fixture.js", "--port", "0", "--root",
                                   root_.path().string()};
  if (!tls.empty()) {
    const auto& certs = TestCertificates();
    if (!certs.error.empty()) {
      error_ = certs.error;
      return;
    }
    // A non-empty tls other than "trusted" or "wrongname" selects the self-signed stranger
    // certificate.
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
  port_ = process_->WaitForPort("port", kStartLimit);
  if (port_ <= 0) error_ = "the HTTP fixture did not report its port";
}

std::string HttpFixture::url(const std::string& path) const {
  return (tls_.empty() ? "http://127.0.0.1:" : "https://localhost:") + std::to_string(port_) + path;
}

void HttpFixture::AddFile(const std::string& name, const std::string& bytes) const {
  WriteFile(root_.path() / name, bytes);
}

bool HttpFixture::Script(const std::string& path, int status, const std::string& body) const {
  const std::string text =
      nlohmann::json{{"path", path}, {"status", status}, {"body", body}}.dump();
  int code = 0;
  // Both the reply text and the status must match, so an error page or a failed transfer, which
  // yields an empty body, counts as failure.
  return FetchBlocking(url("/__script"), text, &code) == "scripted" && code == 200;
}

std::vector<nlohmann::json> HttpFixture::requests() const {
  std::vector<nlohmann::json> out;
  // Other output, such as the port line, has no "request" key and is left out.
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
  // Numbering the marker by the requests seen so far keeps it apart from earlier ones: after 3
  // requests it is /ping?settle=3, and once that is collected the next call uses at least 4.
  const std::string marker = "/ping?settle=" + std::to_string(requests().size());
  if (FetchBlocking(url(marker)) != "pong") return false;
  // Lines are collected in the order they were printed, so once the marker's line is here, so is
  // everything printed before it.
  return process_->WaitForLine(
      [&](const nlohmann::json& j) {
        return j.contains("request") && j["request"]["url"] == marker;
      },
      std::chrono::seconds(10));
}

bool HttpFixture::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) {
  std::size_t seen = 0;
  // WaitForLine starts at the first line and shows each line to the predicate once, so seen counts
  // correctly and requests made before this call are included.
  return process_->WaitForLine(
      [&](const nlohmann::json& j) { return j.contains("request") && ++seen >= n; }, timeout);
}

// --------------------------------------------------- socket.io fixture ---

FixtureServer::FixtureServer(FixtureOptions options) : options_(std::move(options)) {
  Spawn(0);
}

std::string FixtureServer::url() const {
  return url(options_.tls != FixtureOptions::Tls::None ? "localhost" : "127.0.0.1");
}

std::string FixtureServer::url(const std::string& host) const {
  const bool tls = options_.tls != FixtureOptions::Tls::None;
  return std::string(tls ? "wss://" : "ws://") + host + ":" + std::to_string(port_);
}

bool FixtureServer::Spawn(int port) {
  // Checked up front because WaitForPort does not notice a child that exits: a script failing on a
  // missing module would cost the whole port timeout and give a vaguer error.
  if (!fs::exists(kServersDir + "/node_modules/socket.io")) {
    error_ = kServersDir + "/node_modules is missing: run scripts/deps (npm ci in tests/servers)";
    return false;
  }
  std::vector<std::string> args = {kServersDir + "/socketio-fixture.js",
                                   "--port",
                                   std::to_string(port),
                                   "--ping-interval",
                                   std::to_string(options_.pingInterval),
                                   "--ping-timeout",
                                   std::to_string(options_.pingTimeout),
                                   "--max-payload",
                                   std::to_string(options_.maxPayload)};
  if (options_.tls != FixtureOptions::Tls::None) {
    const auto& certs = TestCertificates();
    if (!certs.error.empty()) {
      error_ = certs.error;
      return false;
    }
    switch (options_.tls) {
      case FixtureOptions::Tls::Trusted:
        args.insert(args.end(), {"--cert", certs.serverCert, "--key", certs.serverKey});
        break;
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
  process_.reset();  // the previous process, killed and its pipe read to the end
  // A new process starts with an empty list, so lines printed before a restart can no longer be
  // read or waited for.
  process_ = std::make_unique<NodeProcess>(std::move(args));
  if (!process_->running()) {
    error_ = process_->error();
    return false;
  }
  const int found = process_->WaitForPort("port", std::chrono::seconds(15));
  if (found <= 0) {
    error_ = "the fixture server did not report its port";
    return false;
  }
  // Set only after the server has reported in, so a failed start does not store a port.
  port_ = found;
  return true;
}

void FixtureServer::Kill() {
  if (process_) process_->Kill();
}

bool FixtureServer::Restart() {
  Kill();
  // Saved before the loop clears port_; reusing the number keeps URLs handed out earlier valid
  // after the restart.
  const int port = port_;
  // The port was just freed; a short retry covers a slow release.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Should every attempt fail, port_ stays 0 rather than naming a server that is gone.
    port_ = 0;
    if (Spawn(port)) return true;
    // A failed Spawn can leave a live process that never reported its port; it must go before the
    // next attempt asks for the same one.
    Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void FixtureServer::Pause() {
  if (process_) process_->Pause();
}

void FixtureServer::Resume() {
  if (process_) process_->Resume();
}

bool FixtureServer::WaitForLine(const std::function<bool(const nlohmann::json&)>& pred,
                                std::chrono::milliseconds timeout) {
  // Without a process this is false at once, with no waiting.
  return process_ && process_->WaitForLine(pred, timeout);
}

std::vector<nlohmann::json> FixtureServer::lines() const {
  return process_ ? process_->lines() : std::vector<nlohmann::json>{};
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
  // The second argument adds KALVORA_TOOL to the child's environment only; the test's own stays
  // unchanged.
  process_ = std::make_unique<NodeProcess>(
      std::move(args), std::vector<std::string>{std::string("KALVORA_TOOL=") + KALVORA_TOOL_PATH});
  if (!process_->running()) {
    error_ = process_->error();
    return;
  }
  // This script reports its port under "listening", unlike the two fixtures, which use "port".
  port_ = process_->WaitForPort("listening", kStartLimit);
  if (port_ <= 0) error_ = "the devserver did not start (is devserver/node_modules there?)";
}

// ---------------------------------------------------------------- waits ---

bool RunUntil(engine::TestWorld& world, const std::function<bool()>& done,
              std::chrono::milliseconds limit) {
  auto& http = platform::HttpService::Of(world.engine());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before any frame, so one that already holds runs none. The limit is
  // checked between frames, and a slow frame can overrun it.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    http.WaitForActivity(0.01);
    world.Frames(1);
  }
  return true;
}

// Runs no frames, so it suits conditions that another thread or process fulfils; what needs the
// world to advance belongs in RunUntil. A zero timeout still tests the condition once.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
  // Keeps libcurl from using signals for its timeouts, which do not mix with a program that has
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (!postBody.empty()) {
    // libcurl keeps this pointer without copying the text, so postBody must live until the
    // transfer is done. An empty postBody leaves the request a GET.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody.size()));
  }
  const CURLcode rc = curl_easy_perform(easy);
  // Stays 0 when no response came, for instance on a refused connection.
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(easy);
  if (status) *status = static_cast<int>(code);
  // A broken transfer discards what had arrived, while a reply such as 404 still returns its body;
  // status tells these apart.
  return rc == CURLE_OK ? body : std::string();
}

}  // namespace kalvora::testing
