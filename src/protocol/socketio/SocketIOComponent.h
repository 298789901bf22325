// The game socket as a component: the one socket.io link of the run, with
// handlers by event name that run on the main thread.
//
// Settings (scene properties of the same names): `url` (replaced when the
// component is created by the current server's SocketServerURL), `autoConnect`
// (connect when the component starts), `reconnectDelay` (milliseconds before
// the first retry; later retries back off, doubling, to 5 s), `ackExpirationTime`
// (seconds an acknowledgement is awaited), `pingInterval` and `pingTimeout`
// (seconds, the WebSocket pings behind the connection indicator), and
// `caFile` (a PEM file of extra certificate authorities, for test servers).
//
// Threads. Everything here is called on the main thread, except that "error"
// handlers may run on the socket's I/O thread, with no data: keep them to
// setting a flag, and remove them with Off()/AllOff() before their object
// goes away. Events and acknowledgements are queued as they arrive; Update()
// hands them to their handlers once a frame, in arrival order. The data a
// handler gets lasts for its call only: the next event is read over it (copy
// what must be kept).
//
// The engine loop's idle wait. The component offers itself as the engine's
// idle waiter (Engine::SetIdleWaiter): while Engine::Run() brings no waiter of
// its own (headless), the main thread sleeps between frames in the socket's
// network wait. What arrives then wakes the main thread directly, and what a
// handler emits is written by it when the frame is over: a round trip crosses
// no thread. Between frames that do not wait, Update() runs what the network
// has ready. Outside Run(), and under a window (whose wait is its event
// queue), the socket's own I/O thread runs the network, and each arrival
// wakes the sleeping loop so it is handled within one frame.
//
// "connect" and "disconnect" are raised by Update() from the link's changes
// of state, in their place among the events: a link that drops and comes back
// between two frames still gives a "disconnect" and a fresh "connect".
// "connect" carries {"sid": <the Socket.IO sid>}; "disconnect" carries null.
// Server events by these names, or "error", are dropped.
//
// Handler identity. On() and OnReplace() return a HandlerId; Off(event, id)
// removes exactly that handler. The object-and-method forms, On(event, this,
// &T::Method), are removed again by Off(event, this, &T::Method), as "the same
// object and method"; when T is a component, a handler whose object has been
// destroyed is dropped instead of run.
//
// Acknowledgements older than `ackExpirationTime` (real time) are discarded,
// at most one a frame, and never run. Close() drops the pending ones.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "protocol/Json.h"
#include "protocol/socketio/AckTable.h"
#include "protocol/socketio/Handlers.h"
#include "protocol/socketio/SocketIOClient.h"

namespace kalvora::protocol {

class SocketIOComponent : public engine::Component {
 public:
  using Handler = socketio::Handler;
  using HandlerId = socketio::HandlerId;
  using AckHandler = socketio::AckHandler;

  SocketIOComponent();
  ~SocketIOComponent() override;

  // ---- Settings ----
  std::string url;
  bool autoConnect = true;
  double reconnectDelay = 5;        // milliseconds
  double ackExpirationTime = 1800;  // seconds
  double pingInterval = 25;         // seconds
  double pingTimeout = 60;          // seconds
  std::string caFile;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void Configure(const nlohmann::json& properties) override;

  // ---- Handlers ----
  HandlerId On(std::string_view event, Handler handler);
  HandlerId OnReplace(std::string_view event, Handler handler);
  bool Off(std::string_view event, HandlerId id);
  void AllOff();

  template <class T, class M>
  HandlerId On(std::string_view event, T* object, M method) {
    return handlers_.Add(event, Bind(object, method), socketio::HandlerKey::Of(object, method),
                         AliveCheck(object));
  }
  template <class T, class M>
  HandlerId OnReplace(std::string_view event, T* object, M method) {
    return handlers_.Replace(event, Bind(object, method), socketio::HandlerKey::Of(object, method),
                             AliveCheck(object));
  }
  template <class T, class M>
  bool Off(std::string_view event, T* object, M method) {
    return handlers_.Remove(event, socketio::HandlerKey::Of(object, method));
  }

  // ---- Sending ----
  // False when refused at once (not connected is not a refusal: the emit
  // waits for the link); see SocketIOClient::Emit.
  bool Emit(std::string_view event, const Json& data);
  bool Emit(std::string_view event, const Json& data, AckHandler ack);

  // ---- The link ----
  void Connect();
  void Close();
  bool IsConnected() const;
  std::string sid() const { return sid_; }
  // Round trip of the last ping, in milliseconds; 0 when none is known.
  double pingTime() const;
  void ResetPingTime();
  // The underlying link's own close: it drops now and the component
  // reconnects by itself.
  void CloseLink();

  std::size_t pendingAcks() const { return acks_.size(); }
  socketio::SocketIOClient* client() const { return client_.get(); }

 private:
  template <class T, class M>
  static Handler Bind(T* object, M method) {
    if constexpr (std::is_invocable_v<M, T*, const Json&>) {
      return [object, method](const Json& data) { (object->*method)(data); };
    } else {
      static_assert(std::is_invocable_v<M, T*>, "a handler method takes a JSON value or nothing");
      return [object, method](const Json&) { (object->*method)(); };
    }
  }
  template <class T>
  static std::function<bool()> AliveCheck(T* object) {
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      auto ref = object->template refAs<T>();
      return [ref] { return ref.alive(); };
    } else {
      return {};
    }
  }

  // The engine loop's wait between frames, spent in the network's wait.
  class IdleWait final : public engine::LoopWaiter {
   public:
    explicit IdleWait(SocketIOComponent& owner) : owner_(owner) {}
    void Wait(double seconds) override;  // main thread
    void Wake() override;                // any thread
    void Release() override;             // main thread
    // Main thread: true once, after the loop has waited here.
    bool TakeWaited() { return std::exchange(waited_, false); }

   private:
    SocketIOComponent& owner_;
    bool waited_ = false;
  };

  socketio::ClientOptions MakeOptions() const;
  void Deliver(socketio::Happening& h);
  void StopIdleWait();

  socketio::EventHandlers handlers_;
  socketio::AckTable acks_;
  std::string sid_;
  std::vector<socketio::Happening> inbox_;
  // The last event read (["name", data...]) and acknowledgement's arguments,
  // read over by the next: a handler's data lasts for its call.
  Json message_;
  Json ackArgs_;
  IdleWait idleWait_{*this};
  // Declared last: destroyed first, so no I/O-thread callback outlives the
  // handlers it calls.
  std::unique_ptr<socketio::SocketIOClient> client_;
};

}  // namespace kalvora::protocol
