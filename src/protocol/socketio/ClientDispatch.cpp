// The socket client's socket.io side, on the network's thread: packets of the
// default namespace turned into happenings for the consumer, and emits
// checked, buffered while the link is down and written.
#include <utility>

#include "protocol/socketio/ClientImpl.h"
#include "protocol/socketio/Packet.h"

namespace kalvora::protocol::socketio {

// Checks an emit by name and size and logs why it is turned away. It reads only the atomic copy of
// the limit, so it can run on any thread; a limit of 0 means none is known, and the size test is
// skipped.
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

void SocketIOClient::Impl::HandleMessage(std::string_view data) {
  std::string error;
  // Events and acknowledgements keep their JSON text for the consumer's
  // thread; the rest is small and read here.
  const bool deferBody = !data.empty() && (data.front() == '2' || data.front() == '3');
  // The last argument asks for the body to be parsed now. Types 2 (event) and 3 (acknowledgement)
  // pass false and travel on as rawData.
  auto packet = ParseSocketPacket(data, error, !deferBody);
  if (!packet) {
    Log("packet dropped: " + error);
    return;
  }
  if (packet->nsp != "/") return;  // only the default namespace is used
  switch (packet->type) {
    case SocketPacketType::Connect: {
      // A connect packet counts only while the link is open and not yet connected, so a repeated
      // one cannot run OnConnected again.
      if (state_ != State::Open) return;
      std::string id;
      if (packet->data && packet->data->is_object()) {
        auto it = packet->data->find("sid");
        if (it != packet->data->end() && it->is_string()) id = it->get<std::string>();
      }
      return OnConnected(std::move(id));
    }
    case SocketPacketType::Disconnect:
      // Fails the link without raising an error, unlike a refused connection below, which passes
      // true.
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
      // The flag keeps this to one log line however many events ask for an acknowledgement.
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
      // Complete frees the id as it finds the ticket, so a second acknowledgement with the same
      // number matches nothing and is dropped.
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
      // The attachments follow as separate binary frames, which OnBinary must swallow. After a
      // packet announcing 2, the next two frames bring the count back to 0 in silence, and a third
      // would be logged as unexpected.
      skipBinary_ += packet->attachments;
      return;
  }
}

void SocketIOClient::Impl::OnBinary(Link* link) {
  // A frame from a link that is no longer the current one must not use up the current link's
  // count.
  if (link != link_.get()) return;
  if (skipBinary_ > 0) {
    --skipBinary_;
    return;
  }
  Log("unexpected binary frame dropped");
}

// The state changes first, because DoEmit would otherwise put the waiting emits back in the buffer
// instead of writing them.
void SocketIOClient::Impl::OnConnected(std::string id) {
  state_ = State::Connected;
  connectedAt_ = SteadyClock::now();
  connectTimer_.cancel();
  {
    std::lock_guard lock(sidMutex);
    sid = id;
  }
  // Set after the sid, so a thread that sees the flag turn true finds the new sid already stored.
  connected.store(true);
  Log("connected, sid " + id);
  Push({HappeningKind::Connected, std::move(id), {}, 0, 0, {}});
  // What was emitted while the link was down goes first, in order.
  auto buffered = std::move(buffered_);
  // The emits are walked in a local deque, since DoEmit may append to buffered_; the clear leaves
  // the moved-from member surely empty.
  buffered_.clear();
  for (auto& [payload, ticket] : buffered) DoEmit(std::move(payload), ticket);
  SendPing();
}

// Drops, buffers or writes one emit, depending on the link. A ticket of 0 means no acknowledgement
// is wanted. The id is allocated only when the frame is about to be written, so a buffered emit
// holds just its ticket.
void SocketIOClient::Impl::DoEmit(std::string payload, Ticket ticket) {
  if (!wanted_) {
    Log("emit dropped: the socket is closed");
    return;
  }
  if (state_ != State::Connected) {
    // When the buffer is full the new emit is lost and the older ones keep their places.
    if (buffered_.size() >= options_.maxBufferedEmits) {
      Log("emit dropped: " + std::to_string(buffered_.size()) + " emits already wait for the link");
      return;
    }
    buffered_.emplace_back(std::move(payload), ticket);
    return;
  }
  std::optional<AckId> id;
  if (ticket) id = ackIds_.Allocate(ticket);
  // The id is part of the frame, so it is needed before the size is known. The limit is tested
  // here again because a buffered emit may have been accepted before this link's limit was known.
  const std::size_t size = EventFrameSize(payload.size(), id);
  if (serverMaxPayload_ > 0 && size > static_cast<std::size_t>(serverMaxPayload_)) {
    Log("emit refused: " + std::to_string(size) + " bytes, above the server's maxPayload of " +
        std::to_string(serverMaxPayload_));
    // Without this the refused emit's id would stay pending, waiting for a reply to a frame that
    // was not sent.
    if (ticket) ackIds_.Forget(ticket);
    return;
  }
  SendFrame(EventFrame(payload, id));
}

}  // namespace kalvora::protocol::socketio
