/*
 * Runs a one-shot HTTP listener on its own thread and hands the matching redirect's parameters to
 * the main thread. Start() fills an Impl, queues the first accept and only then starts the thread,
 * so the plain fields need no lock. On that thread a connection goes from Accept() through Serve()
 * and Answer() to Reply(); the first request that passes the checks in Answer() closes the
 * acceptor and posts the result. The threads share the atomics open and stopped, and Stop() joins
 * the thread before it touches the acceptor or done.
 */
#include "account/LoopbackRedirect.h"

#include <openssl/crypto.h>

#include <atomic>
#include <thread>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"

namespace kalvora {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::size_t kBodyLimit = 16 * 1024;
constexpr auto kRequestTime = std::chrono::seconds(10);

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding in one pass: "%2F" becomes 2 * 16 + 15 = 47, a slash. An escape that is cut
// short or has a wrong digit, such as "%4" at the end or "%zz", is copied through unchanged.
// Decoded characters are not looked at again, so "%2541" gives "%41".
std::string Decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Page(const std::string& text) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Kalvora</title></head>"
         "<body><p>" +
         text + "</p></body></html>";
}

}  // namespace

// Splits on '&' and '=' before decoding, so that an encoded "%26" or "%3D" inside a value does not
// cut it. Empty pieces are skipped and a field without '=' gets an empty value: "a=1&&b" gives a =
// "1" and b = "".
std::map<std::string, std::string> ParseFormText(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    std::string_view pair(text.data() + start, end - start);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      std::string key = Decode(pair.substr(0, eq));
      std::string value =
          eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
      // emplace keeps the first entry, so a repeated key does not replace the value already read.
      out.emplace(std::move(key), std::move(value));
    }
    start = end + 1;
  }
  return out;
}

struct LoopbackRedirect::Impl : std::enable_shared_from_this<LoopbackRedirect::Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  engine::Engine* engine = nullptr;
  std::string path, state, host, successPage, cancelPage;
  std::function<void(Result)> done;
  bool answered = false;             // I/O thread only
  // Written on the I/O thread and read by listening() on the main thread, hence atomic.
  std::atomic<bool> open{true};      // until the one redirect came
  std::atomic<bool> stopped{false};  // set on the main thread by Stop()

  // Handlers hold the bare pointer: the object outlives its I/O thread
  // (Stop joins it), and handlers left in the context when it is destroyed
  // are dropped without running, so nothing keeps it alive in a cycle.

  void Accept() {
    acceptor.async_accept([self = this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;  // closed
      self->Serve(std::move(socket));
      // Serve() only starts the read and returns, so the next connection is taken while this one
      // may still be sending; a slow or silent client does not hold up the real redirect.
      if (!self->answered) self->Accept();
    });
  }

  void Serve(tcp::socket socket) {
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto buffer = std::make_shared<beast::flat_buffer>();
    auto parser = std::make_shared<http::request_parser<http::string_body>>();
    parser->header_limit(kHeaderLimit);
    parser->body_limit(kBodyLimit);
    stream->expires_after(kRequestTime);
    http::async_read(*stream, *buffer, *parser,
                     [self = this, stream, buffer, parser](beast::error_code ec, std::size_t) {
                       if (ec) {
                         beast::error_code ignored;
                         stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                         return;
                       }
                       self->Answer(stream, parser->release());
                     });
  }

  void Reply(const std::shared_ptr<beast::tcp_stream>& stream, http::status status,
             const std::string& text) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, "text/html; charset=utf-8");
    res->set(http::field::cache_control, "no-store");
    res->set(http::field::connection, "close");
    res->body() = Page(text);
    res->prepare_payload();
    http::async_write(*stream, *res, [stream, res](beast::error_code, std::size_t) {
      beast::error_code ignored;
      stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    });
  }

  void Answer(const std::shared_ptr<beast::tcp_stream>& stream,
              http::request<http::string_body> req) {
    // A connection accepted before the acceptor closed can still finish its request; it gets 410
    // and cannot deliver a second result.
    if (answered) return Reply(stream, http::status::gone, "This sign-in has ended.");
    if (req[http::field::host] != host)
      return Reply(stream, http::status::bad_request, "Unexpected host.");
    std::string target(req.target());
    const auto q = target.find('?');
    const std::string route = target.substr(0, q);
    if (route != path) return Reply(stream, http::status::not_found, "Not found.");
    std::map<std::string, std::string> params;
    if (req.method() == http::verb::get) {
      params = ParseFormText(q == std::string::npos ? std::string() : target.substr(q + 1));
    } else if (req.method() == http::verb::post &&
               req[http::field::content_type].starts_with("application/x-www-form-urlencoded")) {
      params = ParseFormText(req.body());
    } else {
      return Reply(stream, http::status::method_not_allowed, "Not allowed.");
    }
    auto it = params.find("state");
    if (it == params.end() || !SameText(it->second, state))
      return Reply(stream, http::status::bad_request, "This answer is not for this sign-in.");
    answered = true;
    open = false;
    // Picks only the page the browser shows. A redirect with the right state but an error, such as
    // "error=access_denied", also ends the wait and reaches done, so the caller has to tell the
    // cases apart.
    const bool ok = params.contains("code") && !params.contains("error");
    Reply(stream, http::status::ok, ok ? successPage : cancelPage);
    beast::error_code ignored;
    acceptor.close(ignored);
    // The weak pointer lets the posted call notice that Stop() has released the Impl in the
    // meantime; the result is then dropped.
    engine->Post([weak = weak_from_this(), result = Result{std::move(params)}]() mutable {
      auto self = weak.lock();
      if (!self || self->stopped || !self->done) return;
      // Moved out first so that done may call Stop(), which clears the member, without destroying
      // the function while it runs.
      auto done = std::move(self->done);
      done(std::move(result));
    });
  }
};

LoopbackRedirect::LoopbackRedirect() = default;

LoopbackRedirect::~LoopbackRedirect() {
  Stop();
}

bool LoopbackRedirect::Start(engine::Engine& engine, std::string path, std::string expectedState,
                             std::function<void(Result)> done, std::string* error) {
  Stop();
  auto impl = std::make_shared<Impl>();
  impl->engine = &engine;
  impl->path = path;
  impl->state = std::move(expectedState);
  impl->done = std::move(done);
  impl->successPage = successPage;
  impl->cancelPage = cancelPage;
  beast::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(8, ec);
  if (ec) {
    if (error) *error = "cannot listen on 127.0.0.1: " + ec.message();
    platform::Log("Login", "cannot listen on 127.0.0.1: " + ec.message());
    return false;
  }
  // The socket was bound to port 0, so the number the system chose is known only now. host is
  // built from it before the thread runs, because Answer() compares it with each request.
  port_ = impl->acceptor.local_endpoint().port();
  path_ = std::move(path);
  impl->host = "127.0.0.1:" + std::to_string(port_);
  // The accept is queued before the thread starts; run() would return at once on a context without
  // work.
  impl->Accept();
  // The I/O thread: it ends when the listener is closed and the last
  // connection has been answered, or when Stop() stops the context.
  impl->thread = std::thread([raw = impl.get()] { raw->io.run(); });
  impl_ = std::move(impl);
  return true;
}

void LoopbackRedirect::Stop() {
  if (!impl_) return;
  impl_->stopped = true;
  // Makes run() return without waiting for open connections; after the join no handler can touch
  // the Impl any more.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  impl_->done = nullptr;
  impl_.reset();
}

bool LoopbackRedirect::listening() const {
  return impl_ && !impl_->stopped && impl_->open;
}

std::string LoopbackRedirect::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + path_;
}

}  // namespace kalvora
