// A socket.io client on its own I/O thread: Engine.IO 4 and Socket.IO 5 on
// the default namespace over a direct WebSocket (ws:// or wss://), knowing
// nothing of the engine, so the tool, the benchmarks and the game component
// share it.
//
// Threads. Every network operation runs on one strand; the WebSocket, the
// outgoing queue, the acknowledgement ids and the timers live there alone.
// Emit(), Connect(), Close() and CloseLink() may be called from any thread:
// each posts its work to the strand, so frames never interleave. What arrives
// (events, acknowledgements, the link coming up or going down) is queued in
// arrival order and handed out by Poll() or PollFor() on the thread that
// consumes it.
//
// Who runs the strand. By default the client's own I/O thread, which sleeps
// in the network wait: the arrival callback runs on it whenever the queue
// stops being empty, so a sleeping consumer can be woken, and the error
// callback runs on it when the link fails. A round trip then crosses two
// threads each way. A consumer that sleeps anyway between its own rounds of
// work can instead Attach(): the I/O thread steps aside (it sleeps on a
// condition) and the network runs on the consumer's thread, inside Drive(),
// PollFor() and Service() only. An event then wakes the consumer itself, and
// what it emits is written by it on its next wait, with no hand-over between
// threads. While attached, the error callback runs on the attached thread,
// the arrival callback is not called (Drive() says what it would have), and
// nothing happens on the network between two of those calls: the consumer
// must come back to them often (the engine's loop does, between frames).
//
// The link. Connect() opens it and keeps it open: when it drops, it is
// reopened after a back-off (ReconnectBackoff: the first retry after
// reconnectDelay, then doubling to reconnectDelayMax). One attempt is made at
// a time. The back-off starts over once a link has stayed up for stableLink,
// so a server that drops every link at once is not hammered either. The link
// counts as up from the server's reply to CONNECT (its "sid"), and is dead
// when no Engine.IO ping has come within the server's pingInterval +
// pingTimeout (checked on a steady clock, also before every write), when a
// WebSocket ping frame (sent at connect and every pingInterval of these
// options, for the round trip) gets no pong within pingTimeout, or when an
// attempt does not reach CONNECT within connectTimeout.
//
// Emits made while the link is down are kept (up to maxBufferedEmits) and
// sent in order once it is up, as the reference client does. A frame larger
// than the server's maxPayload is refused here, logged, and never sent: the
// server would drop the whole link for it. Binary packets from the server are
// refused with their attachments, logged, and the stream goes on.
//
// TLS verifies the certificate chain (the system's trust store plus caFile,
// when given) and the host name or IP address, and sends SNI for host names.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"

namespace kalvora::protocol::socketio {

struct ClientOptions {
  std::string url;
  // PEM file of extra certificate authorities to trust (test servers).
  std::string caFile;
  std::chrono::milliseconds reconnectDelay{5};
  std::chrono::milliseconds reconnectDelayMax{5000};
  double reconnectJitter = 0.25;
  std::chrono::milliseconds stableLink{1000};
  // The WebSocket ping frames that measure the round trip.
  std::chrono::milliseconds pingInterval{25000};
  std::chrono::milliseconds pingTimeout{60000};
  std::chrono::milliseconds connectTimeout{10000};
  // Longest message accepted from the server (voice payloads are ~213 KB).
  std::size_t maxIncomingMessage = std::size_t{16} << 20;
  std::size_t maxBufferedEmits = 10000;
  // Queue a Rtt happening for every pong (the tool prints them).
  bool reportRtt = false;
  std::string logPrefix = "Socket";
};

enum class HappeningKind { Connected, Disconnected, Event, Ack, Rtt };

struct Happening {
  HappeningKind kind = HappeningKind::Event;
  std::string name;          // the event's name; the Socket.IO sid for Connected
  Json args;                 // the arguments of an event or acknowledgement (array)
  std::uint64_t ticket = 0;  // Ack: the ticket EmitWithAck returned
  double rttMs = 0;          // Rtt
  // The packet's JSON text as it came: the I/O thread reads only the packet
  // header, and Poll() parses this into name and args on the consumer's
  // thread (which also frees what it parsed). Empty once parsed; PollRaw()
  // leaves it to the consumer (ReadEvent, ReadAckArgs in Packet.h).
  std::string raw;
};

class SocketIOClient {
 public:
  using Ticket = std::uint64_t;
  using ArrivalCallback = std::function<void()>;
  using ErrorCallback = std::function<void(const std::string& reason)>;

  explicit SocketIOClient(ClientOptions options, ArrivalCallback arrival = {},
                          ErrorCallback error = {});
  // Closes the link (politely when it is up, bounded to a fraction of a
  // second) and joins the I/O thread.
  ~SocketIOClient();
  SocketIOClient(const SocketIOClient&) = delete;
  SocketIOClient& operator=(const SocketIOClient&) = delete;

  // Opens the link and holds it open from now on.
  void Connect();
  // Closes it for good: no reconnect; buffered emits are dropped.
  void Close();
  // Drops the current link as if it had failed, without raising an error;
  // the client reconnects at once.
  void CloseLink();

  bool IsConnected() const;
  // The Socket.IO sid of the current link (the server's socket.id), empty
  // while down.
  std::string sid() const;
  // Round trip of the last WebSocket ping, in milliseconds; 0 before any.
  double lastPingMs() const;
  void ResetPingTime();
  // The server's maxPayload from the last open packet; 0 before any.
  std::int64_t maxPayload() const;
  const ClientOptions& options() const { return options_; }

  // Sends ["event", data]. False when it is refused here: a reserved event
  // name, or a frame known to exceed the server's maxPayload (logged).
  bool Emit(std::string_view event, const Json& data);
  // The same, asking for an acknowledgement; its Happening carries the
  // ticket returned. None when refused.
  std::optional<Ticket> EmitWithAck(std::string_view event, const Json& data);
  // The acknowledgement of this ticket is no longer wanted (frees its id).
  void ForgetAck(Ticket ticket);

  // Appends everything queued so far, in arrival order; never blocks.
  // Events and acknowledgements whose JSON does not parse are dropped here
  // (logged).
  void Poll(std::vector<Happening>& out);
  // The same, with the JSON of events and acknowledgements left unread in
  // `raw`: a consumer that handles them one at a time reads each just before
  // it is handled, into a value reused from the last one, so a burst is read
  // without allocating (the memory freed goes straight back to be reused).
  // Nothing is dropped here.
  void PollRaw(std::vector<Happening>& out);
  // Waits up to `timeout` for something to be queued, without taking it
  // (PollRaw() does); true when something is.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Poll(), first waiting up to `timeout` for something to arrive.
  // True when something was appended.
  bool PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout);

  // ---- Running the network on the consumer's thread ----
  // The calling thread runs the network from now on, until Detach(); waits
  // for the I/O thread to step aside. No other thread may be attached.
  void Attach();
  // Gives the network back to the I/O thread. The destructor detaches too.
  void Detach();
  // True on the attached thread.
  bool attached() const;
  // Attached thread: runs the network until something is queued (true),
  // Interrupt() is called, or the timeout passes.
  bool Drive(std::chrono::nanoseconds timeout);
  // Attached thread: runs what is ready now, without waiting.
  void Service();
  // Any thread: makes a Drive() in progress, or the next one, return at
  // once. On the attached thread outside Drive() it does nothing: that
  // thread is not waiting.
  void Interrupt();

  // Test hook: where the search for the next free acknowledgement id starts.
  void SetNextAckIdForTest(std::uint32_t next);

  class Impl;  // the I/O side, private to the implementation file

 private:
  ClientOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvora::protocol::socketio
