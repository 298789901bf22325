#include "protocol/socketio/SocketIOClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include <openssl/ssl.h>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/services/Log.h"
#include "protocol/socketio/AckIds.h"
#include "protocol/socketio/Backoff.h"
#include "protocol/socketio/Packet.h"
#include "protocol/socketio/Url.h"

namespace kalvora::protocol::socketio {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using Strand = asio::strand<asio::io_context::executor_type>;

namespace {

// How long a polite close may take before the socket is simply shut.
constexpr auto kCloseTimeout = std::chrono::milliseconds(500);

bool IsIpLiteral(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

std::string Describe(const boost::system::error_code& ec) {
  return ec.message();
}

}  // namespace

// ---------------------------------------------------------------------------
// One connection attempt and, if it succeeds, the link it becomes. Everything
// here runs on the strand. The protocol above the WebSocket is the client's
// (Impl); a link only moves frames, in order, one write at a time.
class Link : public std::enable_shared_from_this<Link> {
 public:
  virtual ~Link() = default;
  // Resolve, connect, handshake, then read until failure.
  virtual void Start() = 0;
  virtual void Send(std::string frame) = 0;
  // Ahead of everything queued (the heartbeat answer), behind the write in
  // progress.
  virtual void SendFirst(std::string frame) = 0;
  virtual bool Ping(const std::string& payload) = 0;
  // Sends what is queued, then a WebSocket close; shut hard after a timeout.
  virtual void CloseGracefully() = 0;
  // Shuts the socket now; no callback reaches the client after this.
  virtual void Abort() = 0;
};

class SocketIOClient::Impl {
 public:
  Impl(ClientOptions options, ArrivalCallback arrival, ErrorCallback error);
  ~Impl();

  // ---- Any thread ----
  void Post(std::function<void()> fn) { asio::post(strand_, std::move(fn)); }
  void Poll(std::vector<Happening>& out);
  void ParseBodies(std::vector<Happening>& out, std::size_t first);
  bool PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout);
  bool Refused(std::string_view event, std::size_t frameSize);

  std::atomic<bool> connected{false};
  std::atomic<std::int64_t> maxPayload{0};
  std::atomic<double> lastPingMs{0};
  std::atomic<Ticket> nextTicket{1};
  mutable std::mutex sidMutex;
  std::string sid;

  // ---- I/O thread only ----
  // Kept here until the handlers ready now have run, then handed over in one
  // piece: one wake-up for a burst instead of one per event.
  void Push(Happening&& h) { outbox_.push_back(std::move(h)); }
  void Flush();
  void RunLoop();

  // ---- Strand only ----
  void DoConnect();
  void DoClose();
  void DoCloseLink();
  void DoEmit(std::string payload, Ticket ticket);
  void DoForget(Ticket ticket) { ackIds_.Forget(ticket); }
  void DoShutdown();
  void SetNextAckId(std::uint32_t next) { ackIds_.SetNext(next); }

  // From the link.
  void OnLinkUp(Link* link);
  void OnText(Link* link, std::string_view frame);
  void OnBinary(Link* link);
  void OnPong(Link* link, std::string_view payload);
  void OnLinkError(Link* link, const std::string& what, bool raiseError);
  void OnLinkClosed(Link* link);

  asio::io_context& io() { return io_; }
  Strand& strand() { return strand_; }
  asio::ssl::context& ssl() { return ssl_; }
  const ClientOptions& options() const { return options_; }
  const SocketUrl& url() const { return url_; }

 private:
  enum class State { Idle, Opening, Open, Connected };

  void Log(std::string_view text) const { platform::Log(options_.logPrefix, text); }
  void RaiseError(const std::string& reason);
  void StartLink();
  void FailLink(const std::string& reason, bool raiseError);
  void ScheduleReconnect();
  void HandleMessage(std::string_view data);
  void OnConnected(std::string sid);
  bool HeartbeatLapsed();
  void ArmHeartbeat();
  void SendPing();
  void SendFrame(std::string frame);
  void ClearLinkState();

  ClientOptions options_;
  ArrivalCallback arrival_;
  ErrorCallback error_;

  // Declared first so it is destroyed last: everything below may hold
  // handlers or I/O objects of it.
  asio::io_context io_;
  Strand strand_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ssl::context ssl_{asio::ssl::context::tls_client};
  std::string sslError_;
  std::optional<SocketUrl> urlParsed_;
  SocketUrl url_;
  std::string urlError_;

  // Strand state.
  bool wanted_ = false;
  bool shutdown_ = false;
  State state_ = State::Idle;
  std::shared_ptr<Link> link_;
  std::vector<std::weak_ptr<Link>> closing_;
  std::int64_t serverMaxPayload_ = 0;
  std::chrono::milliseconds heartbeatSpan_{0};  // the server's pingInterval + pingTimeout
  SteadyClock::time_point heartbeatDeadline_{};
  SteadyClock::time_point connectedAt_{};
  std::size_t skipBinary_ = 0;
  AckIds ackIds_;
  std::deque<std::pair<std::string, Ticket>> buffered_;
  ReconnectBackoff backoff_;
  std::mt19937_64 random_{std::random_device{}()};
  asio::steady_timer reconnectTimer_;
  asio::steady_timer connectTimer_;
  asio::steady_timer heartbeatTimer_;
  asio::steady_timer pingTimer_;
  asio::steady_timer pongTimer_;
  std::uint64_t pingSeq_ = 0;
  std::string pingPayload_;
  bool pongAwaited_ = false;
  SteadyClock::time_point pingSentAt_{};
  bool warnedServerAck_ = false;

  // Hand-off to the consumer.
  std::vector<Happening> outbox_;  // I/O thread
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::vector<Happening> queue_;
  int waiters_ = 0;  // consumers blocked in PollFor

  std::thread thread_;
};

// ---------------------------------------------------------------------------

template <class WsStream>
class LinkT final : public Link {
 public:
  static constexpr bool kSecure =
      !std::is_same_v<typename WsStream::next_layer_type,
                      beast::basic_stream<tcp, Strand, beast::unlimited_rate_policy>>;

  template <class... StreamArgs>
  explicit LinkT(SocketIOClient::Impl& impl, StreamArgs&&... args)
      : impl_(impl),
        resolver_(impl.strand()),
        ws_(impl.strand(), std::forward<StreamArgs>(args)...),
        closeTimer_(impl.strand()) {}

  void Start() override {
    const auto& url = impl_.url();
    auto self = shared_from_this();
    resolver_.async_resolve(
        url.host, url.port,
        [this, self](const boost::system::error_code& ec, tcp::resolver::results_type results) {
          if (aborted_) return;
          if (ec) return Fail("cannot resolve the host: " + Describe(ec), true);
          OnResolved(results);
        });
  }

  void Send(std::string frame) override {
    if (closing_ || aborted_) return;
    queue_.push_back(std::move(frame));
    if (!writing_ && up_) WriteNext();
  }

  void SendFirst(std::string frame) override {
    if (closing_ || aborted_) return;
    queue_.push_front(std::move(frame));
    if (!writing_ && up_) WriteNext();
  }

  bool Ping(const std::string& payload) override {
    if (!up_ || pinging_ || closing_ || aborted_) return false;
    pinging_ = true;
    pingPayload_ = payload;
    auto self = shared_from_this();
    ws_.async_ping(websocket::ping_data(pingPayload_.c_str()),
                   [this, self](const boost::system::error_code& ec) {
                     pinging_ = false;
                     if (aborted_ || closing_) return;
                     if (ec) Fail("ping failed: " + Describe(ec), true);
                   });
    return true;
  }

  void CloseGracefully() override {
    if (aborted_ || closing_) return;
    closing_ = true;
    auto self = shared_from_this();
    closeTimer_.expires_after(kCloseTimeout);
    closeTimer_.async_wait([this, self](const boost::system::error_code& ec) {
      if (!ec) Abort();
    });
    if (!up_) return Abort();
    if (!writing_) StartClose();
  }

  void Abort() override {
    if (aborted_) return;
    aborted_ = true;
    boost::system::error_code ignored;
    resolver_.cancel();
    closeTimer_.cancel();
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void Fail(const std::string& what, bool raiseError) {
    if (aborted_) return;
    if (closing_) return Abort();
    impl_.OnLinkError(this, what, raiseError);
  }

  void OnResolved(const tcp::resolver::results_type& results) {
    auto self = shared_from_this();
    beast::get_lowest_layer(ws_).async_connect(
        results, [this, self](const boost::system::error_code& ec, const tcp::endpoint&) {
          if (aborted_) return;
          if (ec) return Fail("cannot connect: " + Describe(ec), true);
          boost::system::error_code ignored;
          beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
          if constexpr (kSecure) {
            StartTls();
          } else {
            StartWebSocket();
          }
        });
  }

  void StartTls() {
    if constexpr (kSecure) {
      const auto& host = impl_.url().host;
      SSL* ssl = ws_.next_layer().native_handle();
      // SNI carries host names only; an address literal is left out.
      if (!IsIpLiteral(host) && !SSL_set_tlsext_host_name(ssl, host.c_str())) {
        return Fail("cannot set the TLS server name", true);
      }
      ws_.next_layer().set_verify_mode(asio::ssl::verify_peer);
      ws_.next_layer().set_verify_callback(asio::ssl::host_name_verification(host));
      auto self = shared_from_this();
      ws_.next_layer().async_handshake(
          asio::ssl::stream_base::client, [this, self](const boost::system::error_code& ec) {
            if (aborted_) return;
            if (ec) return Fail("TLS handshake failed: " + Describe(ec), true);
            StartWebSocket();
          });
    }
  }

  void StartWebSocket() {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = impl_.options().connectTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "kalvora"); }));
    ws_.read_message_max(impl_.options().maxIncomingMessage);
    ws_.auto_fragment(false);
    ws_.text(true);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::pong && !aborted_ && !closing_) {
        impl_.OnPong(this, std::string_view(payload.data(), payload.size()));
      }
    });
    auto self = shared_from_this();
    ws_.async_handshake(impl_.url().hostHeader, impl_.url().target,
                        [this, self](const boost::system::error_code& ec) {
                          if (aborted_) return;
                          if (ec) return Fail("WebSocket handshake failed: " + Describe(ec), true);
                          up_ = true;
                          impl_.OnLinkUp(this);
                          Read();
                          if (!writing_ && !queue_.empty()) WriteNext();
                        });
  }

  void Read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [this, self](const boost::system::error_code& ec, std::size_t) {
      if (aborted_) return;
      if (ec) {
        if (closing_) return Abort();
        if (ec == websocket::error::closed) return Fail("closed by the server", false);
        return Fail("link lost: " + Describe(ec), true);
      }
      const bool text = ws_.got_text();
      if (text) {
        auto data = buffer_.cdata();
        impl_.OnText(this, std::string_view(static_cast<const char*>(data.data()), data.size()));
      } else {
        impl_.OnBinary(this);
      }
      buffer_.clear();
      if (aborted_) return;
      // Keep one read pending even while closing: Beast delivers pongs and
      // the peer's close only to a pending read.
      Read();
    });
  }

  void WriteNext() {
    if (queue_.empty()) {
      if (closing_) StartClose();
      return;
    }
    writing_ = true;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    auto self = shared_from_this();
    ws_.async_write(asio::buffer(current_),
                    [this, self](const boost::system::error_code& ec, std::size_t) {
                      writing_ = false;
                      if (aborted_) return;
                      if (ec) return Fail("write failed: " + Describe(ec), true);
                      WriteNext();
                    });
  }

  void StartClose() {
    if (aborted_ || closeStarted_) return;
    closeStarted_ = true;
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kCloseTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    auto self = shared_from_this();
    ws_.async_close(websocket::close_code::normal, [this, self](const boost::system::error_code&) {
      Abort();
      impl_.OnLinkClosed(this);
    });
  }

  SocketIOClient::Impl& impl_;
  tcp::resolver resolver_;
  WsStream ws_;
  asio::steady_timer closeTimer_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::string current_;
  std::string pingPayload_;
  bool up_ = false;
  bool writing_ = false;
  bool pinging_ = false;
  bool closing_ = false;
  bool closeStarted_ = false;
  bool aborted_ = false;
};

// The stream's executor is the strand's own type rather than a type-erased
// one: every completion goes through it.
using TcpStream = beast::basic_stream<tcp, Strand, beast::unlimited_rate_policy>;
using PlainLink = LinkT<websocket::stream<TcpStream>>;
using SecureLink = LinkT<websocket::stream<beast::ssl_stream<TcpStream>>>;

// ---------------------------------------------------------------------------

SocketIOClient::Impl::Impl(ClientOptions options, ArrivalCallback arrival, ErrorCallback error)
    : options_(std::move(options)),
      arrival_(std::move(arrival)),
      error_(std::move(error)),
      strand_(asio::make_strand(io_)),
      work_(asio::make_work_guard(io_)),
      backoff_(options_.reconnectDelay, options_.reconnectDelayMax, options_.reconnectJitter),
      reconnectTimer_(strand_),
      connectTimer_(strand_),
      heartbeatTimer_(strand_),
      pingTimer_(strand_),
      pongTimer_(strand_) {
  urlParsed_ = ParseSocketUrl(options_.url, urlError_);
  if (urlParsed_) url_ = *urlParsed_;

  SSL_CTX_set_min_proto_version(ssl_.native_handle(), TLS1_2_VERSION);
  boost::system::error_code ec;
  ssl_.set_default_verify_paths(ec);
  if (!options_.caFile.empty()) {
    ssl_.load_verify_file(options_.caFile, ec);
    if (ec) sslError_ = "cannot read the CA file " + options_.caFile + ": " + Describe(ec);
  }
  ssl_.set_verify_mode(asio::ssl::verify_peer);

  thread_ = std::thread([this] { RunLoop(); });
}

void SocketIOClient::Impl::RunLoop() {
  // Handlers ready at once are run in rounds of up to this many, so a long
  // burst is handed over in slices the consumer can work on meanwhile.
  constexpr int kRound = 256;
  using std::chrono::steady_clock;
  for (;;) {
    if (io_.run_one() == 0) break;  // out of work: the client is gone
    for (int i = 1; i < kRound && io_.poll_one() > 0; ++i) {
    }
    Flush();
    // Stay awake a little after activity: a reply that follows soon (an
    // acknowledgement, the rest of a burst) is then taken without the cost
    // of the thread going to sleep and being woken again.
    if (options_.spinAfterActivity.count() > 0) {
      auto until = steady_clock::now() + options_.spinAfterActivity;
      while (!io_.stopped() && steady_clock::now() < until) {
        int ran = 0;
        while (ran < kRound && io_.poll_one() > 0) ++ran;
        if (ran > 0) {
          Flush();
          until = steady_clock::now() + options_.spinAfterActivity;
        }
      }
    }
    if (io_.stopped()) break;
  }
  Flush();
}

SocketIOClient::Impl::~Impl() {
  Post([this] { DoShutdown(); });
  work_.reset();
  thread_.join();
}

void SocketIOClient::Impl::Flush() {
  if (outbox_.empty()) return;
  bool wasEmpty;
  bool waiting;
  {
    std::lock_guard lock(queueMutex_);
    wasEmpty = queue_.empty();
    if (wasEmpty) {
      queue_.swap(outbox_);
    } else {
      for (auto& h : outbox_) queue_.push_back(std::move(h));
    }
    waiting = waiters_ > 0;
  }
  outbox_.clear();
  // Only the first hand-over after a drain needs to wake anyone: the
  // consumer takes the whole queue at once.
  if (wasEmpty) {
    if (waiting) queueCv_.notify_one();
    if (arrival_) arrival_();
  }
}

void SocketIOClient::Impl::Poll(std::vector<Happening>& out) {
  const std::size_t first = out.size();
  {
    std::lock_guard lock(queueMutex_);
    if (out.empty()) {
      out.swap(queue_);
    } else {
      for (auto& h : queue_) out.push_back(std::move(h));
      queue_.clear();
    }
  }
  ParseBodies(out, first);
}

bool SocketIOClient::Impl::PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout) {
  const std::size_t first = out.size();
  {
    std::unique_lock lock(queueMutex_);
    ++waiters_;
    const bool got = queueCv_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    --waiters_;
    if (!got) return false;
    for (auto& h : queue_) out.push_back(std::move(h));
    queue_.clear();
  }
  ParseBodies(out, first);
  return out.size() > first;
}

// Consumer thread: the JSON of events and acknowledgements.
void SocketIOClient::Impl::ParseBodies(std::vector<Happening>& out, std::size_t first) {
  std::size_t keep = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    Happening& h = out[i];
    bool ok = true;
    if (h.kind == HappeningKind::Event) {
      auto json = ParseJson(h.raw);
      std::string error = "event data is not JSON";
      std::optional<EventData> event;
      if (json) event = SplitEvent(std::move(*json), error);
      if (event) {
        h.name = std::move(event->name);
        h.args = std::move(event->args);
      } else {
        Log("event dropped: " + error);
        ok = false;
      }
    } else if (h.kind == HappeningKind::Ack) {
      if (h.raw.empty()) {
        h.args = Json::array();
      } else if (auto json = ParseJson(h.raw); json && json->is_array()) {
        h.args = std::move(*json);
      } else {
        Log("acknowledgement data is not a JSON array; answered with none");
        h.args = Json::array();
      }
    }
    h.raw = std::string();
    if (ok) {
      if (keep != i) out[keep] = std::move(h);
      ++keep;
    }
  }
  out.resize(keep);
}

bool SocketIOClient::Impl::Refused(std::string_view event, std::size_t frameSize) {
  if (IsReservedEventName(event)) {
    Log("emit refused: \"" + std::string(event) + "\" is a reserved event name");
    return true;
  }
  const auto limit = maxPayload.load(std::memory_order_relaxed);
  if (limit > 0 && frameSize > static_cast<std::size_t>(limit)) {
    Log("emit refused: " + std::string(event) + " is " + std::to_string(frameSize) +
        " bytes, above the server's maxPayload of " + std::to_string(limit));
    return true;
  }
  return false;
}

void SocketIOClient::Impl::RaiseError(const std::string& reason) {
  if (error_) error_(reason);
}

void SocketIOClient::Impl::DoConnect() {
  if (shutdown_) return;
  if (!urlParsed_) {
    Log("cannot connect: " + urlError_);
    RaiseError(urlError_);
    return;
  }
  if (wanted_) return;
  wanted_ = true;
  backoff_.Reset();
  if (!link_) StartLink();
}

void SocketIOClient::Impl::DoClose() {
  wanted_ = false;
  buffered_.clear();
  reconnectTimer_.cancel();
  if (!link_) return;
  auto link = std::move(link_);
  const bool wasConnected = state_ == State::Connected;
  if (wasConnected) link->Send("41");
  link->CloseGracefully();
  closing_.push_back(link);
  ClearLinkState();
  if (wasConnected) Push({HappeningKind::Disconnected, {}, {}, 0, 0, {}});
  Log("closed");
}

void SocketIOClient::Impl::DoCloseLink() {
  if (!link_) return;
  FailLink("link closed on request", false);
}

void SocketIOClient::Impl::DoShutdown() {
  shutdown_ = true;
  wanted_ = false;
  buffered_.clear();
  reconnectTimer_.cancel();
  if (link_) {
    auto link = std::move(link_);
    if (state_ == State::Connected) link->Send("41");
    link->CloseGracefully();
    ClearLinkState();
  }
  for (auto& weak : closing_)
    if (auto link = weak.lock()) link->CloseGracefully();
  closing_.clear();
}

void SocketIOClient::Impl::StartLink() {
  if (link_ || !wanted_ || shutdown_) return;
  if (!sslError_.empty() && url_.secure) {
    Log(sslError_);
    RaiseError(sslError_);
    ScheduleReconnect();
    return;
  }
  if (url_.secure) {
    link_ = std::make_shared<SecureLink>(*this, ssl_);
  } else {
    link_ = std::make_shared<PlainLink>(*this);
  }
  state_ = State::Opening;
  std::weak_ptr<Link> weak = link_;
  connectTimer_.expires_after(options_.connectTimeout);
  connectTimer_.async_wait([this, weak](const boost::system::error_code& ec) {
    if (ec) return;
    auto link = weak.lock();
    if (link && link == link_ && state_ != State::Connected) {
      FailLink("no connection within " + std::to_string(options_.connectTimeout.count()) + " ms",
               true);
    }
  });
  link_->Start();
}

void SocketIOClient::Impl::ClearLinkState() {
  state_ = State::Idle;
  connected.store(false);
  {
    std::lock_guard lock(sidMutex);
    sid.clear();
  }
  connectTimer_.cancel();
  heartbeatTimer_.cancel();
  pingTimer_.cancel();
  pongTimer_.cancel();
  pongAwaited_ = false;
  skipBinary_ = 0;
  // Replies to requests of this link can never arrive on another one.
  ackIds_.Clear();
}

void SocketIOClient::Impl::FailLink(const std::string& reason, bool raiseError) {
  if (!link_) return;
  auto link = std::move(link_);
  link->Abort();
  const bool wasConnected = state_ == State::Connected;
  ClearLinkState();
  Log((wasConnected ? "disconnected: " : "connection failed: ") + reason);
  // The error first: whoever sees the disconnect finds the error already
  // raised.
  if (raiseError) RaiseError(reason);
  if (wasConnected) {
    if (SteadyClock::now() - connectedAt_ >= options_.stableLink) backoff_.Reset();
    Push({HappeningKind::Disconnected, {}, {}, 0, 0, {}});
  }
  ScheduleReconnect();
}

void SocketIOClient::Impl::ScheduleReconnect() {
  if (!wanted_ || shutdown_ || link_) return;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto wait = backoff_.Next(unit(random_));
  reconnectTimer_.expires_after(wait);
  reconnectTimer_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    StartLink();
  });
}

void SocketIOClient::Impl::OnLinkUp(Link* link) {
  if (link != link_.get()) return;
  // Nothing to do until the server's open packet: it speaks first.
}

void SocketIOClient::Impl::OnLinkClosed(Link* link) {
  std::erase_if(closing_, [&](const std::weak_ptr<Link>& w) {
    auto l = w.lock();
    return !l || l.get() == link;
  });
}

void SocketIOClient::Impl::OnLinkError(Link* link, const std::string& what, bool raiseError) {
  if (link != link_.get()) return;
  FailLink(what, raiseError);
}

bool SocketIOClient::Impl::HeartbeatLapsed() {
  if (state_ != State::Open && state_ != State::Connected) return false;
  if (SteadyClock::now() < heartbeatDeadline_) return false;
  FailLink("no ping from the server within pingInterval + pingTimeout", true);
  return true;
}

void SocketIOClient::Impl::ArmHeartbeat() {
  // The timer is re-armed lazily: it fires at the old deadline, finds the
  // deadline moved on by later pings and waits again.
  std::weak_ptr<Link> weak = link_;
  heartbeatTimer_.expires_at(heartbeatDeadline_);
  heartbeatTimer_.async_wait([this, weak](const boost::system::error_code& ec) {
    if (ec) return;
    auto link = weak.lock();
    if (!link || link != link_) return;
    if (!HeartbeatLapsed()) ArmHeartbeat();
  });
}

void SocketIOClient::Impl::SendFrame(std::string frame) {
  if (!link_ || HeartbeatLapsed()) return;
  link_->Send(std::move(frame));
}

void SocketIOClient::Impl::OnText(Link* link, std::string_view frame) {
  if (link != link_.get()) return;
  auto packet = ParseEnginePacket(frame);
  if (!packet) {
    Log("unreadable frame dropped");
    return;
  }
  switch (packet->type) {
    case EnginePacketType::Open: {
      if (state_ != State::Opening) {
        Log("unexpected open packet dropped");
        return;
      }
      std::string error;
      auto info = ParseOpenInfo(packet->data, error);
      if (!info) return FailLink(error, true);
      serverMaxPayload_ = info->maxPayload;
      maxPayload.store(info->maxPayload);
      heartbeatSpan_ = std::chrono::milliseconds(info->pingInterval + info->pingTimeout);
      heartbeatDeadline_ = SteadyClock::now() + heartbeatSpan_;
      state_ = State::Open;
      ArmHeartbeat();
      link_->Send("40");
      return;
    }
    case EnginePacketType::Ping:
      if (state_ == State::Opening) return;
      if (HeartbeatLapsed()) return;
      heartbeatDeadline_ = SteadyClock::now() + heartbeatSpan_;
      link_->SendFirst("3");
      return;
    case EnginePacketType::Close:
      return FailLink("the server closed the session", false);
    case EnginePacketType::Message:
      if (state_ == State::Opening) return;
      return HandleMessage(packet->data);
    case EnginePacketType::Pong:
    case EnginePacketType::Upgrade:
    case EnginePacketType::Noop:
      return;
  }
}

void SocketIOClient::Impl::HandleMessage(std::string_view data) {
  std::string error;
  // Events and acknowledgements keep their JSON text for the consumer's
  // thread; the rest is small and read here.
  const bool deferBody = !data.empty() && (data.front() == '2' || data.front() == '3');
  auto packet = ParseSocketPacket(data, error, !deferBody);
  if (!packet) {
    Log("packet dropped: " + error);
    return;
  }
  if (packet->nsp != "/") return;  // only the default namespace is used
  switch (packet->type) {
    case SocketPacketType::Connect: {
      if (state_ != State::Open) return;
      std::string id;
      if (packet->data && packet->data->is_object()) {
        auto it = packet->data->find("sid");
        if (it != packet->data->end() && it->is_string()) id = it->get<std::string>();
      }
      return OnConnected(std::move(id));
    }
    case SocketPacketType::Disconnect:
      return FailLink("the server disconnected the socket", false);
    case SocketPacketType::ConnectError: {
      std::string message = "connection refused by the server";
      if (packet->data && packet->data->is_object()) {
        auto it = packet->data->find("message");
        if (it != packet->data->end() && it->is_string()) message += ": " + it->get<std::string>();
      }
      return FailLink(message, true);
    }
    case SocketPacketType::Event: {
      if (state_ != State::Connected) return;
      if (packet->rawData.empty() || packet->rawData.front() != '[') {
        Log("event dropped: its data is not an array");
        return;
      }
      if (packet->id && !warnedServerAck_) {
        warnedServerAck_ = true;
        Log("the server asks for acknowledgements; this client sends none");
      }
      Happening h;
      h.kind = HappeningKind::Event;
      h.raw = std::string(packet->rawData);
      Push(std::move(h));
      return;
    }
    case SocketPacketType::Ack: {
      if (state_ != State::Connected || !packet->id) return;
      auto ticket = ackIds_.Complete(*packet->id);
      if (!ticket) {
        Log("acknowledgement " + std::to_string(*packet->id) + " matches no request; dropped");
        return;
      }
      Happening h;
      h.kind = HappeningKind::Ack;
      h.ticket = *ticket;
      h.raw = std::string(packet->rawData);
      Push(std::move(h));
      return;
    }
    case SocketPacketType::BinaryEvent:
    case SocketPacketType::BinaryAck:
      Log("binary packet refused with its " + std::to_string(packet->attachments) +
          " attachment(s)");
      // A binary acknowledgement still answers its request: that request
      // will not be answered in a form this client reads.
      if (packet->type == SocketPacketType::BinaryAck && packet->id) {
        if (auto ticket = ackIds_.Complete(*packet->id)) ackIds_.Forget(*ticket);
      }
      skipBinary_ += packet->attachments;
      return;
  }
}

void SocketIOClient::Impl::OnBinary(Link* link) {
  if (link != link_.get()) return;
  if (skipBinary_ > 0) {
    --skipBinary_;
    return;
  }
  Log("unexpected binary frame dropped");
}

void SocketIOClient::Impl::OnConnected(std::string id) {
  state_ = State::Connected;
  connectedAt_ = SteadyClock::now();
  connectTimer_.cancel();
  {
    std::lock_guard lock(sidMutex);
    sid = id;
  }
  connected.store(true);
  Log("connected, sid " + id);
  Push({HappeningKind::Connected, std::move(id), {}, 0, 0, {}});
  // What was emitted while the link was down goes first, in order.
  auto buffered = std::move(buffered_);
  buffered_.clear();
  for (auto& [payload, ticket] : buffered) DoEmit(std::move(payload), ticket);
  SendPing();
}

void SocketIOClient::Impl::DoEmit(std::string payload, Ticket ticket) {
  if (!wanted_) {
    Log("emit dropped: the socket is closed");
    return;
  }
  if (state_ != State::Connected) {
    if (buffered_.size() >= options_.maxBufferedEmits) {
      Log("emit dropped: " + std::to_string(buffered_.size()) + " emits already wait for the link");
      return;
    }
    buffered_.emplace_back(std::move(payload), ticket);
    return;
  }
  std::optional<AckId> id;
  if (ticket) id = ackIds_.Allocate(ticket);
  const std::size_t size = EventFrameSize(payload.size(), id);
  if (serverMaxPayload_ > 0 && size > static_cast<std::size_t>(serverMaxPayload_)) {
    Log("emit refused: " + std::to_string(size) + " bytes, above the server's maxPayload of " +
        std::to_string(serverMaxPayload_));
    if (ticket) ackIds_.Forget(ticket);
    return;
  }
  SendFrame(EventFrame(payload, id));
}

void SocketIOClient::Impl::SendPing() {
  if (state_ != State::Connected || !link_) return;
  if (!pongAwaited_) {
    pingPayload_ = std::to_string(++pingSeq_);
    if (link_->Ping(pingPayload_)) {
      pongAwaited_ = true;
      pingSentAt_ = SteadyClock::now();
      std::weak_ptr<Link> weak = link_;
      const auto seq = pingSeq_;
      pongTimer_.expires_after(options_.pingTimeout);
      pongTimer_.async_wait([this, weak, seq](const boost::system::error_code& ec) {
        if (ec) return;
        auto link = weak.lock();
        if (!link || link != link_ || !pongAwaited_ || seq != pingSeq_) return;
        FailLink("no pong within pingTimeout", true);
      });
    }
  }
  std::weak_ptr<Link> weak = link_;
  pingTimer_.expires_after(options_.pingInterval);
  pingTimer_.async_wait([this, weak](const boost::system::error_code& ec) {
    if (ec) return;
    auto link = weak.lock();
    if (link && link == link_) SendPing();
  });
}

void SocketIOClient::Impl::OnPong(Link* link, std::string_view payload) {
  if (link != link_.get() || !pongAwaited_ || payload != pingPayload_) return;
  pongAwaited_ = false;
  pongTimer_.cancel();
  const double ms =
      std::chrono::duration<double, std::milli>(SteadyClock::now() - pingSentAt_).count();
  lastPingMs.store(ms);
  if (options_.reportRtt) Push({HappeningKind::Rtt, {}, {}, 0, ms, {}});
}

// ---------------------------------------------------------------------------

SocketIOClient::SocketIOClient(ClientOptions options, ArrivalCallback arrival, ErrorCallback error)
    : options_(options),
      impl_(std::make_unique<Impl>(std::move(options), std::move(arrival), std::move(error))) {}

SocketIOClient::~SocketIOClient() = default;

void SocketIOClient::Connect() {
  impl_->Post([impl = impl_.get()] { impl->DoConnect(); });
}

void SocketIOClient::Close() {
  impl_->Post([impl = impl_.get()] { impl->DoClose(); });
}

void SocketIOClient::CloseLink() {
  impl_->Post([impl = impl_.get()] { impl->DoCloseLink(); });
}

bool SocketIOClient::IsConnected() const {
  return impl_->connected.load();
}

std::string SocketIOClient::sid() const {
  std::lock_guard lock(impl_->sidMutex);
  return impl_->sid;
}

double SocketIOClient::lastPingMs() const {
  return impl_->lastPingMs.load();
}
void SocketIOClient::ResetPingTime() {
  impl_->lastPingMs.store(0);
}
std::int64_t SocketIOClient::maxPayload() const {
  return impl_->maxPayload.load();
}

bool SocketIOClient::Emit(std::string_view event, const Json& data) {
  std::string payload = EventPayload(event, data);
  if (impl_->Refused(event, EventFrameSize(payload.size(), std::nullopt))) return false;
  impl_->Post(
      [impl = impl_.get(), p = std::move(payload)]() mutable { impl->DoEmit(std::move(p), 0); });
  return true;
}

std::optional<SocketIOClient::Ticket> SocketIOClient::EmitWithAck(std::string_view event,
                                                                  const Json& data) {
  std::string payload = EventPayload(event, data);
  // The id is not known yet: only a frame too big even without one is
  // refused here; the I/O thread checks the exact size again.
  if (impl_->Refused(event, EventFrameSize(payload.size(), std::nullopt))) return std::nullopt;
  const Ticket ticket = impl_->nextTicket.fetch_add(1);
  impl_->Post([impl = impl_.get(), p = std::move(payload), ticket]() mutable {
    impl->DoEmit(std::move(p), ticket);
  });
  return ticket;
}

void SocketIOClient::ForgetAck(Ticket ticket) {
  impl_->Post([impl = impl_.get(), ticket] { impl->DoForget(ticket); });
}

void SocketIOClient::Poll(std::vector<Happening>& out) {
  impl_->Poll(out);
}

bool SocketIOClient::PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout) {
  return impl_->PollFor(out, timeout);
}

void SocketIOClient::SetNextAckIdForTest(std::uint32_t next) {
  impl_->Post([impl = impl_.get(), next] { impl->SetNextAckId(next); });
}

}  // namespace kalvora::protocol::socketio
