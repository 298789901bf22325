/*
 * Runs HTTP requests on one libcurl multi handle without blocking the frame. Send() sets up an
 * easy handle per request and puts the transfer in the running list, which keeps it alive while
 * libcurl holds raw pointers to it. Poll() moves the transfers along, during which libcurl calls
 * back with header lines and body bytes. Ended and aborted transfers both go through Finish(),
 * which takes them off the list, settles the error text and completes the operation. The URL
 * helpers are independent of this state.
 */
#include "platform/services/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace kalvora::platform {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* Easy(void* p) {
  return static_cast<CURL*>(p);
}
CURLM* Multi(void* p) {
  return static_cast<CURLM*>(p);
}

long Milliseconds(double seconds) {
  // Rounds to the nearest millisecond: 1.5 gives 1500, 0.0004 gives 0. As a connect timeout, 0
  // makes libcurl use its own default, not "no limit".
  return seconds <= 0 ? 0 : static_cast<long>(seconds * 1000 + 0.5);
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
    s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// ------------------------------------------------------------- encoding ---

std::string PercentEncode(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  // The unsigned type matters: a byte above 127 in a signed char would give a negative index into
  // kHex. Byte 0xC3 becomes "%C3", a space "%20".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string FormUrlEncode(const HttpHeaders& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // The "=" is written even for an empty name and value, so out is empty only before the first
    // field. {a, 1}, {b, x y} gives "a=1&b=x%20y".
    if (!out.empty()) out.push_back('&');
    out += PercentEncode(name);
    out.push_back('=');
    out += PercentEncode(value);
  }
  return out;
}

std::optional<std::string> AbsoluteHttpUrl(std::string_view url) {
  // An embedded NUL would end the text early at c_str() below, so that only its first part would
  // be checked.
  if (url.empty() || url.find('\0') != std::string_view::npos) return std::nullopt;
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  const std::string text(url);
  char* scheme = nullptr;
  char* host = nullptr;
  char* whole = nullptr;
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    // The lower-cased host is written back into the handle before the whole address is read out.
    // The flag on that read drops a port that is the scheme's default, such as :80 for http.
    std::string s(scheme), h(host);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((s == "http" || s == "https") && !h.empty() &&
        curl_url_set(u, CURLUPART_HOST, h.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &whole, CURLU_NO_DEFAULT_PORT) == CURLUE_OK)
      out = std::string(whole);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(whole);
  curl_url_cleanup(u);
  return out;
}

// ------------------------------------------------------------- transfer ---

HttpTransfer::HttpTransfer(HttpService* service, HttpRequest request)
    : service_(service), request_(std::move(request)) {}

HttpTransfer::~HttpTransfer() {
  // The easy handle goes first because it still refers to the header list. It has left the multi
  // handle by now, since the running list holds a reference until then.
  if (easy_) curl_easy_cleanup(Easy(easy_));
  if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

float HttpTransfer::progress() const {
  if (done_) return 1;
  // Covers both an unknown size (-1) and an announced empty body (0), which would divide by zero.
  if (expected_ <= 0) return 0;
  return std::min(
      1.0f, static_cast<float>(static_cast<double>(received_) / static_cast<double>(expected_)));
}

void HttpTransfer::Abort() {
  if (done_ || !service_) return;
  // CURLcode values are not negative, so -1 cannot be mistaken for a result from libcurl.
  service_->Finish(this, -1);
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  const std::size_t n = size * count;
  if (t->expected_ < 0) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(Easy(t->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      t->expected_ = length;
  }
  // Checked before appending, so the stored body never exceeds the limit; a body of exactly
  // maxBytes_ passes. This also catches a body whose size was not announced. Finish() needs
  // tooLarge_ to tell this case from other write errors.
  if (t->response_.body.size() + n > t->maxBytes_) {
    t->tooLarge_ = true;
    return 0;  // ends the transfer with a write error
  }
  t->response_.body.append(data, n);
  t->received_ += n;
  return n;
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t->statusLine_ = Trim(line);
    // A new response (after a redirect or a "100 Continue") starts over.
    t->expected_ = -1;
  }
  return n;
}

// -------------------------------------------------------------- service ---

HttpService::HttpService(engine::Engine& engine) : engine_(engine) {
  GlobalInit();
  multi_ = curl_multi_init();
  engine_.AddSystem(this);
}

HttpService::~HttpService() {
  // Leaves the engine before anything is torn down. Callers may still hold transfers afterwards,
  // so each one is detached and marked done, which makes a later Abort() do nothing.
  engine_.RemoveSystem(this);
  for (auto& t : running_) {
    curl_multi_remove_handle(Multi(multi_), Easy(t->easy_));
    t->service_ = nullptr;
    t->done_ = true;
    t->response_.error = "Aborted";
  }
  running_.clear();
  if (multi_) curl_multi_cleanup(Multi(multi_));
}

HttpService& HttpService::Of(engine::Engine& engine) {
  return engine.Extension<HttpService>();
}

std::shared_ptr<HttpTransfer> HttpService::Get(std::string url, HttpHeaders headers) {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  return Send(std::move(r));
}

std::shared_ptr<HttpTransfer> HttpService::PostForm(std::string url, const HttpHeaders& fields,
                                                    HttpHeaders headers) {
  HttpRequest r;
  r.method = HttpRequest::Method::Post;
  r.url = std::move(url);
  r.headers = std::move(headers);
  // contentType stays empty, which makes Send() label the body as a URL-encoded form.
  r.body = FormUrlEncode(fields);
  return Send(std::move(r));
}

std::shared_ptr<HttpTransfer> HttpService::Send(HttpRequest request) {
  std::shared_ptr<HttpTransfer> t(new HttpTransfer(this, std::move(request)));
  // For requests that never reach the running list. Completing the operation here matters because
  // Finish() will not see this transfer.
  auto failNow = [&t](std::string error) {
    t->service_ = nullptr;
    t->done_ = true;
    t->response_.error = std::move(error);
    t->operation_->Complete();
    return t;
  };
  CURL* easy = curl_easy_init();
  if (!easy) return failNow("Cannot start the request");
  t->easy_ = easy;
  t->maxBytes_ = settings_.maxResponseBytes;
  // Refers to the transfer's own copy, as the parameter has been moved from. libcurl keeps a
  // pointer to the POST body, so that body must live as long as the handle.
  const HttpRequest& r = t->request_;

  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer_);
  // Lets Poll() get from a finished easy handle back to its transfer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
  // Certificates and host names are checked, whatever the build's defaults.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(settings_.connectTimeoutSeconds));
  if (settings_.lowSpeedSeconds > 0 && settings_.lowSpeedBytesPerSecond > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytesPerSecond);
    // At least 1, because 0 would switch the stall check off: 0.3 seconds becomes 1, 30 stays 30.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(settings_.lowSpeedSeconds + 0.5)));
  }
  // curl_off_t is signed, so a limit above INT64_MAX is clamped instead of turning negative.
  curl_easy_setopt(
      easy, CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<std::uint64_t>(settings_.maxResponseBytes, INT64_MAX)));
  // libcurl does not follow redirects by default. For other requests a 302 therefore comes back as
  // the final response, with no error set, since only 400 and above count as one.
  if (r.headers.empty() && r.method == HttpRequest::Method::Get) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(settings_.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }

  curl_slist* list = nullptr;
  for (const auto& [name, value] : r.headers) {
    std::string line = name + ": " + value;
    // A line break would start another header line in the request, and a colon in the name would
    // shift where the name ends.
    if (name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      return failNow("Invalid header " + name);
    list = curl_slist_append(list, line.c_str());
  }
  if (r.method == HttpRequest::Method::Post) {
    list = curl_slist_append(
        list,
        ("Content-Type: " +
         (r.contentType.empty() ? std::string("application/x-www-form-urlencoded") : r.contentType))
            .c_str());
    // No "Expect: 100-continue" round trip before a large form.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // With the size given, the body may contain NUL bytes; otherwise libcurl would measure it with
    // strlen().
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
  }
  t->headerList_ = list;
  if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK)
    return failNow("Cannot start the request");
  // Listed only once the multi handle has accepted it, so everything in running_ can be removed
  // from that handle later.
  running_.push_back(t);
  engine_.Wake();
  return t;
}

void HttpService::Poll() {
  if (running_.empty()) return;
  int still = 0;
  curl_multi_perform(Multi(multi_), &still);
  int left = 0;
  // Walks libcurl's message queue, not running_, because Finish() erases from running_. It also
  // removes the easy handle, after which msg is no longer valid; the result is therefore passed by
  // value.
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpTransfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) Finish(t, static_cast<int>(msg->data.result));
  }
}

void HttpService::WaitForActivity(double seconds) {
  if (running_.empty()) return;
  int fds = 0;
  // Only waits; Poll() must follow to move any data.
  curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(Milliseconds(seconds)), &fds);
}

void HttpService::Finish(HttpTransfer* t, int curlCode) {
  auto it =
      std::find_if(running_.begin(), running_.end(), [t](const auto& p) { return p.get() == t; });
  // A transfer that is no longer listed has already ended, so finishing twice has no effect.
  if (it == running_.end()) return;
  // The list may hold the last reference, and erasing it would then destroy t while it is still in
  // use below.
  std::shared_ptr<HttpTransfer> keep = *it;
  running_.erase(it);
  curl_multi_remove_handle(Multi(multi_), Easy(t->easy_));
  t->service_ = nullptr;

  HttpResponse& r = t->response_;
  curl_easy_getinfo(Easy(t->easy_), CURLINFO_RESPONSE_CODE, &r.status);
  const auto code = static_cast<CURLcode>(curlCode);
  if (curlCode < 0) {
    r.error = "Aborted";
  } else if (t->tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
    r.error = "Response larger than " + std::to_string(t->maxBytes_) + " bytes";
  } else if (code != CURLE_OK) {
    // The buffer holds the more specific message, but libcurl may leave it empty.
    r.error = t->errorBuffer_[0] ? Trim(t->errorBuffer_) : curl_easy_strerror(code);
  }
  if (!r.ok()) {
    // Nothing of a cut, refused or abandoned body is handed on.
    r.body.clear();
    r.body.shrink_to_fit();
  } else if (r.status >= 400) {
    // Unlike a failed transfer, an HTTP error keeps its body, so the caller can read the server's
    // explanation.
    r.error = t->statusLine_.empty() ? "HTTP " + std::to_string(r.status) : t->statusLine_;
  }
  // Set before completing, so that whoever waits on the operation finds isDone() true and the
  // response final.
  t->done_ = true;
  t->operation_->Complete();
}

}  // namespace kalvora::platform
