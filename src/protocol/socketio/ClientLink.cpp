// The socket client's engine.io side, on the network's thread: the link's
// start, failure, close and reconnection, the open handshake, the server's
// heartbeat and the client's own pings.
#include <utility>

#include "protocol/socketio/ClientImpl.h"
#include "protocol/socketio/Packet.h"

namespace kalvora::protocol::socketio {

void SocketIOClient::Impl::RaiseError(const std::string& reason) {
  if (error_) error_(reason);
}

// Once wanted_ is set, further calls return early, so they cannot reset the backoff while a retry
// is pending. An unparsed URL returns before wanted_ is set, so it raises the error and no
// reconnection follows.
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

// Clearing wanted_ is what makes this close final: StartLink() and ScheduleReconnect() both return
// while it is false.
void SocketIOClient::Impl::DoClose() {
  wanted_ = false;
  buffered_.clear();
  reconnectTimer_.cancel();
  if (!link_) return;
  // With link_ emptied first, later callbacks from this link fail their comparison with link_ and
  // are ignored.
  auto link = std::move(link_);
  const bool wasConnected = state_ == State::Connected;
  // In "41" the 4 is the engine.io message type and the 1 the socket.io disconnect. It must be
  // queued before the graceful close begins.
  if (wasConnected) link->Send("41");
  link->CloseGracefully();
  // Only a weak reference is kept, so that DoShutdown() can still reach a link that has not
  // finished closing. OnLinkClosed() takes it out again.
  closing_.push_back(link);
  ClearLinkState();
  if (wasConnected) Push({HappeningKind::Disconnected, {}, {}, 0, 0, {}});
  Log("closed");
}

// Unlike DoClose(), this leaves wanted_ set, so FailLink() schedules a new link.
void SocketIOClient::Impl::DoCloseLink() {
  if (!link_) return;
  FailLink("link closed on request", false);
}

// No Disconnected happening is pushed here, unlike in DoClose(). Since shutdown_ is set first,
// nothing later in the teardown can start a link or a retry.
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
  // A TLS set-up error stops only secure URLs. The attempt counts as a failed one, so the error is
  // raised again at each retry.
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
  // The handler holds the link weakly so that the timer does not prolong its life. Cancelling
  // cannot recall a handler already queued, hence the check that the link is still the current
  // one.
  std::weak_ptr<Link> weak = link_;
  connectTimer_.expires_after(options_.connectTimeout);
  connectTimer_.async_wait([this, weak](const boost::system::error_code& ec) {
    if (ec) return;
    auto link = weak.lock();
    // The time limit covers the whole way to Connected: a link that has had its open packet but is
    // still in State::Open fails too.
    if (link && link == link_ && state_ != State::Connected) {
      FailLink("no connection within " + std::to_string(options_.connectTimeout.count()) + " ms",
               true);
    }
  });
  link_->Start();
}

// Callers take link_ out and read state_ beforehand, because the old state is lost here. wanted_
// and backoff_ are left alone, so a reconnection can still follow.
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

// The common end of a link that fails. It empties link_, so callers must not use link_ afterwards,
// and a second call for the same failure does nothing.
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
    // Only a connection that lasted resets the backoff, and it must do so before
    // ScheduleReconnect() draws the next wait. With stableLink at 10 s, a drop after 3 s keeps the
    // grown wait and a drop after 12 s starts over.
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
    // A wait that ended just before a cancel still arrives here without an error, so StartLink()
    // checks wanted_, shutdown_ and link_ again.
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

// True means the link has just been failed and link_ is empty. Asking before sends and on pings,
// not just from the timer, catches a lapse even when the timer's handler is still waiting its
// turn.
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
  // The order matters: HeartbeatLapsed() may empty link_, and the frame is then dropped instead of
  // sent.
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
      // A second open packet would send "40" again and start another heartbeat wait.
      if (state_ != State::Opening) {
        Log("unexpected open packet dropped");
        return;
      }
      std::string error;
      auto info = ParseOpenInfo(packet->data, error);
      if (!info) return FailLink(error, true);
      serverMaxPayload_ = info->maxPayload;
      maxPayload.store(info->maxPayload);
      // With pingInterval 25000 and pingTimeout 20000, the link lapses 45 s after the last ping.
      // The deadline must be set before ArmHeartbeat(), which reads it.
      heartbeatSpan_ = std::chrono::milliseconds(info->pingInterval + info->pingTimeout);
      heartbeatDeadline_ = SteadyClock::now() + heartbeatSpan_;
      state_ = State::Open;
      ArmHeartbeat();
      // "40" is an engine.io message carrying the socket.io connect. The state is only Open so
      // far, and the connect timer keeps running.
      link_->Send("40");
      return;
    }
    case EnginePacketType::Ping:
      // Before the open packet, heartbeatSpan_ has not been set for this link.
      if (state_ == State::Opening) return;
      // A ping that comes after the deadline does not revive the link.
      if (HeartbeatLapsed()) return;
      heartbeatDeadline_ = SteadyClock::now() + heartbeatSpan_;
      link_->SendFirst("3");
      return;
    case EnginePacketType::Close:
      // No error is raised, but wanted_ is still set, so a reconnection is scheduled.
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

// At most one ping is outstanding: while a pong is awaited, a round only sets the timer for the
// next one. If Ping() returns false, nothing is awaited and the next round tries with a new
// number.
void SocketIOClient::Impl::SendPing() {
  if (state_ != State::Connected || !link_) return;
  if (!pongAwaited_) {
    pingPayload_ = std::to_string(++pingSeq_);
    if (link_->Ping(pingPayload_)) {
      pongAwaited_ = true;
      pingSentAt_ = SteadyClock::now();
      std::weak_ptr<Link> weak = link_;
      // The number guards against a timeout already queued when its pong came: if ping 7 was
      // answered and ping 8 is out, the handler of 7 sees 8 and returns.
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
  // A pong must carry the payload of the outstanding ping, or a late one would give a false round
  // trip.
  if (link != link_.get() || !pongAwaited_ || payload != pingPayload_) return;
  pongAwaited_ = false;
  pongTimer_.cancel();
  const double ms =
      std::chrono::duration<double, std::milli>(SteadyClock::now() - pingSentAt_).count();
  lastPingMs.store(ms);
  if (options_.reportRtt) Push({HappeningKind::Rtt, {}, {}, 0, ms, {}});
}

}  // namespace kalvora::protocol::socketio
