#include "protocol/socketio/SocketIOClient.h"

#include <cassert>
#include <utility>

#include <openssl/ssl.h>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>

#include "platform/services/Log.h"
#include "protocol/socketio/ClientImpl.h"
#include "protocol/socketio/Packet.h"

namespace kalvora::protocol::socketio {

namespace {

std::string Describe(const boost::system::error_code& ec) {
  return ec.message();
}

}  // namespace

SocketIOClient::Impl::Impl(ClientOptions options, ArrivalCallback arrival, ErrorCallback error)
    : options_(std::move(options)),
      arrival_(std::move(arrival)),
      error_(std::move(error)),
      work_(asio::make_work_guard(io_)),
      backoff_(options_.reconnectDelay, options_.reconnectDelayMax, options_.reconnectJitter),
      reconnectTimer_(io_),
      connectTimer_(io_),
      heartbeatTimer_(io_),
      pingTimer_(io_),
      pongTimer_(io_) {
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
  for (;;) {
    {
      std::unique_lock lock(driveMutex_);
      if (lent_) {
        resting_ = true;
        driveCv_.notify_all();
        driveCv_.wait(lock, [&] { return !lent_; });
        resting_ = false;
      }
    }
    if (io_.run_one() == 0) break;  // out of work: the client is gone
    RunReady();
    Flush(true);
    if (io_.stopped()) break;
  }
  Flush(true);
  std::lock_guard lock(driveMutex_);
  ioDone_ = true;
  driveCv_.notify_all();
}

void SocketIOClient::Impl::RunReady() {
  // Handlers ready at once are run in rounds of up to this many, or until
  // this many happenings wait (one read may bring hundreds), so a long burst
  // is handed over in slices the consumer can work on meanwhile.
  constexpr std::size_t kRound = 256;
  for (std::size_t i = 1; i < kRound && outbox_.size() < kRound && io_.poll_one() > 0; ++i) {
  }
}

SocketIOClient::Impl::~Impl() {
  Detach();
  Post([this] { DoShutdown(); });
  work_.reset();
  // The shutdown runs out of work within the close timeout; should an
  // operation never complete, it must not hold the program's end (seen
  // now and then in the test build: the loop left waiting in the network
  // with nothing open).
  {
    std::unique_lock lock(driveMutex_);
    if (!driveCv_.wait_for(lock, kShutdownWait, [&] { return ioDone_; })) {
      lock.unlock();
      Log("the network's work did not end after the shutdown: stopping it");
      io_.stop();
    }
  }
  thread_.join();
}

void SocketIOClient::Impl::Attach() {
  std::unique_lock lock(driveMutex_);
  if (lent_) return;
  lent_ = true;
  // Knocks the I/O thread out of its wait; it rests before it waits again.
  asio::post(io_, [] {});
  driveCv_.wait(lock, [&] { return resting_ || ioDone_; });
  attached_.store(std::this_thread::get_id());
}

void SocketIOClient::Impl::Detach() {
  std::lock_guard lock(driveMutex_);
  if (!lent_) return;
  attached_.store(std::thread::id{});
  lent_ = false;
  driveCv_.notify_all();
}

bool SocketIOClient::Impl::Drive(SteadyClock::time_point deadline) {
  driving_ = true;
  // What calls made here between two waits queued (Post) comes first.
  bool handed = Flush(false);
  while (!handed && !interrupt_.load()) {
    if (io_.run_one_until(deadline) == 0) break;  // the deadline (or the end)
    RunReady();
    handed = Flush(false);
  }
  // Whatever asked for this wait to end has had its way: the caller acts now.
  interrupt_.store(false);
  driving_ = false;
  return handed;
}

void SocketIOClient::Impl::Service() {
  driving_ = true;
  if (io_.poll_one() > 0) RunReady();
  Flush(false);
  driving_ = false;
}

void SocketIOClient::Impl::Interrupt() {
  if (AttachedHere()) {
    // A handler run by Drive() itself: no wake-up is needed, only the flag.
    // Outside Drive() the caller is not waiting, and its loop checks its own
    // reasons to wake before it waits again.
    if (driving_) interrupt_.store(true);
    return;
  }
  interrupt_.store(true);
  asio::post(io_, [] {});
}

bool SocketIOClient::Impl::Flush(bool callArrival) {
  if (outbox_.empty()) return false;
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
    if (callArrival && arrival_) arrival_();
  }
  return true;
}

void SocketIOClient::Impl::PollRaw(std::vector<Happening>& out) {
  std::lock_guard lock(queueMutex_);
  if (out.empty()) {
    out.swap(queue_);
  } else {
    for (auto& h : queue_) out.push_back(std::move(h));
    queue_.clear();
  }
}

bool SocketIOClient::Impl::PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout) {
  const std::size_t first = out.size();
  if (AttachedHere()) {
    // Something queued before the wait counts as well.
    bool queued;
    {
      std::lock_guard lock(queueMutex_);
      queued = !queue_.empty();
    }
    if (!queued) Drive(SteadyClock::now() + timeout);
    Poll(out);
    return out.size() > first;
  }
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

bool SocketIOClient::Impl::WaitFor(std::chrono::milliseconds timeout) {
  if (AttachedHere()) {
    bool queued;
    {
      std::lock_guard lock(queueMutex_);
      queued = !queue_.empty();
    }
    return queued || Drive(SteadyClock::now() + timeout);
  }
  std::unique_lock lock(queueMutex_);
  ++waiters_;
  const bool got = queueCv_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  --waiters_;
  return got;
}

// Consumer thread: the JSON of events and acknowledgements, into values of
// their own.
void SocketIOClient::Impl::ParseBodies(std::vector<Happening>& out, std::size_t first) {
  std::size_t keep = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    Happening& h = out[i];
    bool ok = true;
    if (h.kind == HappeningKind::Event) {
      std::string error;
      Json message;
      std::optional<EventData> event;
      if (ReadEvent(h.raw, message, error)) event = SplitEvent(std::move(message), error);
      if (event) {
        h.name = std::move(event->name);
        h.args = std::move(event->args);
      } else {
        Log("event dropped: " + error);
        ok = false;
      }
    } else if (h.kind == HappeningKind::Ack) {
      if (!ReadAckArgs(h.raw, h.args)) {
        Log("acknowledgement data is not a JSON array; answered with none");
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
    link_ = MakeSecureLink(*this, ssl_);
  } else {
    link_ = MakePlainLink(*this);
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

bool SocketIOClient::WaitFor(std::chrono::milliseconds timeout) {
  return impl_->WaitFor(timeout);
}

void SocketIOClient::PollRaw(std::vector<Happening>& out) {
  impl_->PollRaw(out);
}

bool SocketIOClient::PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout) {
  return impl_->PollFor(out, timeout);
}

void SocketIOClient::Attach() {
  impl_->Attach();
}

void SocketIOClient::Detach() {
  impl_->Detach();
}

bool SocketIOClient::attached() const {
  return impl_->AttachedHere();
}

bool SocketIOClient::Drive(std::chrono::nanoseconds timeout) {
  assert(impl_->AttachedHere());
  return impl_->Drive(SteadyClock::now() +
                      std::chrono::duration_cast<SteadyClock::duration>(timeout));
}

void SocketIOClient::Service() {
  assert(impl_->AttachedHere());
  impl_->Service();
}

void SocketIOClient::Interrupt() {
  impl_->Interrupt();
}

void SocketIOClient::SetNextAckIdForTest(std::uint32_t next) {
  impl_->Post([impl = impl_.get(), next] { impl->SetNextAckId(next); });
}

}  // namespace kalvora::protocol::socketio
