// HTTP on libcurl: GET with progress and POST of a URL-encoded form with
// headers, driven on the main thread.
//
//   auto& http = HttpService::Of(engine);
//   auto t = http.PostForm(url, {{"Data", text}}, {{"ApiKey", key}});
//   co_await t->operation();           // in a step sequence
//   if (t->response().ok()) use(t->response().body);
//
// The service is an engine system: at the input step of every frame it lets
// libcurl's multi interface move every running transfer along without
// blocking, and finishes those that ended. While any transfer runs it reports
// Busy(), so the real loop keeps framing instead of sleeping.
//
// What ends a transfer as an error (response().error says why, in one line):
//   - the transport: no connection, a reset, a TLS failure (certificates and
//     host names are always verified), a stall (see HttpSettings);
//   - an HTTP status of 400 or more ("HTTP/1.1 404 Not Found");
//   - a body larger than HttpSettings::maxResponseBytes (nothing of it is kept);
//   - Abort().
// Only http and https are spoken. GETs without headers (pictures) follow up
// to maxRedirects redirects; requests with headers (the API key) never
// follow one, so a header cannot travel to a host it was not meant for.
//
// Main thread only, except WaitForActivity, which is a test's helper.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Engine.h"

namespace kalvora::platform {

struct HttpSettings {
  // The server must accept the connection (TLS included) within this time.
  double connectTimeoutSeconds = 15;
  // A transfer that moves fewer than lowSpeedBytesPerSecond for
  // lowSpeedSeconds on end (waiting for an answer included) is dropped, so a
  // dead server ends as an error instead of holding a call for ever.
  long lowSpeedBytesPerSecond = 1;
  double lowSpeedSeconds = 30;
  // A larger body is an error.
  std::uint64_t maxResponseBytes = 10ull * 1024 * 1024;
  int maxRedirects = 5;
  // A file of trusted authorities used instead of the system's (tests, or a
  // private server); empty: the system's store.
  std::string caFile;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  HttpHeaders headers;
  std::string body;         // POST only
  std::string contentType;  // POST only; empty: a URL-encoded form
};

struct HttpResponse {
  long status = 0;    // the final HTTP status, 0 when none arrived
  std::string body;   // what arrived (also after an HTTP error status)
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

class HttpService;

// One request on its way. The service keeps it alive until it ends; a caller
// keeps its handle as long as it wants the result.
class HttpTransfer {
 public:
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer();

  const HttpRequest& request() const { return request_; }
  bool isDone() const { return done_; }
  // Valid once done.
  const HttpResponse& response() const { return response_; }
  // Body bytes received so far, and the size announced (-1 when unknown).
  std::uint64_t received() const { return received_; }
  std::int64_t expected() const { return expected_; }
  // 0..1 of the announced body; 0 while its size is unknown, 1 once done.
  float progress() const;
  // Completes when the transfer ends: co_await it in a step sequence.
  const std::shared_ptr<engine::AsyncOperation>& operation() const { return operation_; }
  // Ends it now, as the error "Aborted"; nothing once done.
  void Abort();

 private:
  friend class HttpService;
  HttpTransfer(HttpService* service, HttpRequest request);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

  HttpService* service_;
  HttpRequest request_;
  HttpResponse response_;
  void* easy_ = nullptr;        // CURL*
  void* headerList_ = nullptr;  // curl_slist*
  char errorBuffer_[256] = {};  // CURL_ERROR_SIZE
  std::string statusLine_;      // the last "HTTP/..." line
  std::uint64_t maxBytes_ = 0;
  std::uint64_t received_ = 0;
  std::int64_t expected_ = -1;
  bool tooLarge_ = false;
  bool done_ = false;
  std::shared_ptr<engine::AsyncOperation> operation_ = std::make_shared<engine::AsyncOperation>();
};

class HttpService : public engine::EngineSystem {
 public:
  explicit HttpService(engine::Engine& engine);
  ~HttpService() override;
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // The engine's service, made on first use.
  static HttpService& Of(engine::Engine& engine);

  // For transfers started from now on.
  void Configure(HttpSettings settings) { settings_ = std::move(settings); }
  const HttpSettings& settings() const { return settings_; }

  // Starts a request; it moves at the next frame's input step (or Poll()).
  // A request that cannot be started comes back already done, as an error.
  std::shared_ptr<HttpTransfer> Send(HttpRequest request);
  std::shared_ptr<HttpTransfer> Get(std::string url, HttpHeaders headers = {});
  // POST of fields as application/x-www-form-urlencoded.
  std::shared_ptr<HttpTransfer> PostForm(std::string url, const HttpHeaders& fields,
                                         HttpHeaders headers = {});

  // Moves every transfer along without blocking and finishes those that
  // ended (their operations complete, in the order they ended).
  void Poll();
  std::size_t running() const { return running_.size(); }

  // Blocks up to seconds until a running transfer has network activity (or
  // curl wants to be called for a timer); returns at once when none runs.
  // For tests that wait for a real server without fixed sleeps.
  void WaitForActivity(double seconds);

  void OnInput(engine::Engine&) override { Poll(); }
  bool Busy() const override { return !running_.empty(); }

 private:
  friend class HttpTransfer;
  void Finish(HttpTransfer* transfer, int curlCode);

  engine::Engine& engine_;
  HttpSettings settings_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::shared_ptr<HttpTransfer>> running_;
};

// application/x-www-form-urlencoded: name=value pairs joined by "&", every
// byte but letters, digits and "-._~" written as %XX.
std::string FormUrlEncode(const HttpHeaders& fields);
std::string PercentEncode(std::string_view text);

// The normal form of an absolute http or https address: scheme and host in
// lower case, the default port dropped, "." and ".." path parts resolved, an
// empty path written "/", blanks and other unsafe characters %-encoded. So
// two spellings of one address give one text. None for anything else (a
// relative address, another scheme, text that is no address).
std::optional<std::string> AbsoluteHttpUrl(std::string_view url);

}  // namespace kalvora::platform
