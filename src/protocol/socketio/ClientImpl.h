// Inside the socket client: the I/O side (Impl) and the link interface, shared
// by the client's implementation and the two link types (plain and TLS),
// which are compiled apart because the WebSocket templates are heavy.
// Not for use outside this folder.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/services/Log.h"
#include "protocol/socketio/AckIds.h"
#include "protocol/socketio/Backoff.h"
#include "protocol/socketio/SocketIOClient.h"
#include "protocol/socketio/Url.h"

namespace kalvora::protocol::socketio {

namespace asio = boost::asio;
using SteadyClock = std::chrono::steady_clock;
// The network is run by one thread at a time (the I/O thread, or the
// attached consumer: see Attach), so its handlers need no strand: they run
// one after another, in the order they were posted.
using Executor = asio::io_context::executor_type;

// How long a polite close may take before the socket is simply shut.
inline constexpr auto kCloseTimeout = std::chrono::milliseconds(500);
// How long the end of a client waits for its shutdown to finish.
inline constexpr auto kShutdownWait = std::chrono::seconds(3);

// One connection attempt and, if it succeeds, the link it becomes. Everything
// here runs on the network's thread. The protocol above the WebSocket is the client's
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

// The two kinds of link (PlainLink.cpp, SecureLink.cpp).
std::shared_ptr<Link> MakePlainLink(SocketIOClient::Impl& impl);
std::shared_ptr<Link> MakeSecureLink(SocketIOClient::Impl& impl, asio::ssl::context& ssl);

class SocketIOClient::Impl {
 public:
  Impl(ClientOptions options, ArrivalCallback arrival, ErrorCallback error);
  ~Impl();

  // ---- Any thread ----
  // Runs fn on the network's thread after everything posted before it. On
  // the attached thread between two of its waits, with nothing posted still
  // waiting, that is now: nobody else runs the network then, and what is
  // emitted is written before the call returns, without a trip through the
  // queue. Posted otherwise.
  template <class Fn>
  void Post(Fn&& fn) {
    if (AttachedHere() && !driving_ && posted_.load() == 0) {
      fn();
      return;
    }
    posted_.fetch_add(1);
    asio::post(io_, [this, fn = std::forward<Fn>(fn)]() mutable {
      posted_.fetch_sub(1);
      fn();
    });
  }
  void Poll(std::vector<Happening>& out) {
    const std::size_t first = out.size();
    PollRaw(out);
    ParseBodies(out, first);
  }
  void PollRaw(std::vector<Happening>& out);
  void ParseBodies(std::vector<Happening>& out, std::size_t first);
  bool PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout);
  bool WaitFor(std::chrono::milliseconds timeout);
  bool Refused(std::string_view event, std::size_t frameSize);

  std::atomic<bool> connected{false};
  std::atomic<std::int64_t> maxPayload{0};
  std::atomic<double> lastPingMs{0};
  std::atomic<Ticket> nextTicket{1};
  mutable std::mutex sidMutex;
  std::string sid;

  // ---- Lending the network to the consumer's thread ----
  void Attach();
  void Detach();
  bool AttachedHere() const { return attached_.load() == std::this_thread::get_id(); }
  // Attached thread only.
  bool Drive(SteadyClock::time_point deadline);
  void Service();
  void Interrupt();

  // ---- Whichever thread runs the network (the I/O thread, or the attached
  // one inside Drive/Service) ----
  // Kept here until the handlers ready now have run, then handed over in one
  // piece: one wake-up for a burst instead of one per event.
  void Push(Happening&& h) { outbox_.push_back(std::move(h)); }
  // True when something was handed over. The arrival callback is called only
  // from the I/O thread: the attached consumer learns it from Drive().
  bool Flush(bool callArrival);
  // Runs up to a round of the handlers that are ready now.
  void RunReady();
  void RunLoop();

  // ---- The network's thread only ----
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
  Executor executor() { return io_.get_executor(); }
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
  // One thread at a time runs it.
  asio::io_context io_{1};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ssl::context ssl_{asio::ssl::context::tls_client};
  std::string sslError_;
  std::optional<SocketUrl> urlParsed_;
  SocketUrl url_;
  std::string urlError_;

  // The network's state.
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

  // Who runs the network. While lent_, the I/O thread rests on driveCv_ and
  // the attached thread runs it, inside Drive() and Service() only.
  std::mutex driveMutex_;
  std::condition_variable driveCv_;
  bool lent_ = false;
  bool resting_ = false;  // the I/O thread has stepped aside
  bool ioDone_ = false;   // the I/O thread's loop has ended
  std::atomic<std::thread::id> attached_{};
  bool driving_ = false;  // attached thread: inside Drive() or Service()
  std::atomic<bool> interrupt_{false};
  std::atomic<int> posted_{0};  // Post()ed calls not run yet

  std::thread thread_;
};

}  // namespace kalvora::protocol::socketio
