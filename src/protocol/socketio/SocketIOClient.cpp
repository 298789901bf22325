/*
 * Sets up and tears down the I/O side of the client and passes the public calls on to it. Calls
 * that change the link or send something are posted as closures that run DoConnect(), DoEmit() and
 * the like, so the caller does not wait for the work. Status getters read single values or a
 * locked string, and the polling and driving calls go straight to Impl. The closures hold a bare
 * Impl pointer, which stays good because Impl's destructor joins the I/O thread before its members
 * go.
 */
#include "protocol/socketio/SocketIOClient.h"

#include <cassert>
#include <utility>

#include <openssl/ssl.h>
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
  // A URL that does not parse leaves url_ as it was constructed.
  if (urlParsed_) url_ = *urlParsed_;

  SSL_CTX_set_min_proto_version(ssl_.native_handle(), TLS1_2_VERSION);
  boost::system::error_code ec;
  ssl_.set_default_verify_paths(ec);
  if (!options_.caFile.empty()) {
    // Adds to the default trust paths rather than replacing them. A failure is kept as text in
    // sslError_, not thrown.
    ssl_.load_verify_file(options_.caFile, ec);
    if (ec) sslError_ = "cannot read the CA file " + options_.caFile + ": " + Describe(ec);
  }
  ssl_.set_verify_mode(asio::ssl::verify_peer);

  // Started last, because RunLoop() may use the other members from this moment on.
  thread_ = std::thread([this] { RunLoop(); });
}

SocketIOClient::Impl::~Impl() {
  // The order matters: the network must be back on the I/O thread before the shutdown is queued
  // for it, and the work guard goes only afterwards, or the loop could run out of work with the
  // shutdown not yet queued.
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
      // Makes the loop return without running the handlers still waiting, so that the join below
      // can finish.
      io_.stop();
    }
  }
  thread_.join();
}

// ---------------------------------------------------------------------------

SocketIOClient::SocketIOClient(ClientOptions options, ArrivalCallback arrival, ErrorCallback error)
    : options_(options),
      impl_(std::make_unique<Impl>(std::move(options), std::move(arrival), std::move(error))) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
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
  // From here on the emit is accepted but not yet sent. The 0 goes where EmitWithAck() passes its
  // ticket.
  impl_->Post(
      [impl = impl_.get(), p = std::move(payload)]() mutable { impl->DoEmit(std::move(p), 0); });
  return true;
}

// A 95-byte payload counts as 97 here but as 101 with a four-digit id, so under a limit of 100 it
// still gets a ticket, and the excess shows only on the I/O thread.
std::optional<SocketIOClient::Ticket> SocketIOClient::EmitWithAck(std::string_view event,
                                                                  const Json& data) {
  std::string payload = EventPayload(event, data);
  // The id is not known yet: only a frame too big even without one is
  // refused here; the I/O thread checks the exact size again.
  if (impl_->Refused(event, EventFrameSize(payload.size(), std::nullopt))) return std::nullopt;
  // Taken after the refusal test, so a refused emit uses up no ticket; fetch_add gives callers on
  // different threads different ones.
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
  // Impl::Drive() takes a point on the steady clock, not a length of time.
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
