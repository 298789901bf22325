// The game socket over the socket.io component that lives beside the
// application controller.
#pragma once

#include "core/GameSocket.h"
#include "protocol/socketio/SocketIOComponent.h"

namespace kalvora {

// Passes each GameSocket call on to the socket.io component, so that game code can hold a
// GameSocket without knowing the transport behind it.
class SocketIOGameSocket final : public GameSocket {
 public:
  explicit SocketIOGameSocket(protocol::SocketIOComponent& socket) : socket_(socket) {}

  // The id is the component's own, handed back unchanged; it goes back to Off together with the
  // event name it was given for.
  HandlerId On(const std::string& event, Handler h) override {
    return socket_.On(event, std::move(h));
  }
  HandlerId OnReplace(const std::string& event, Handler h) override {
    return socket_.OnReplace(event, std::move(h));
  }
  void Off(const std::string& event, HandlerId id) override { socket_.Off(event, id); }
  void AllOff() override { socket_.AllOff(); }
  void Emit(const std::string& event, const protocol::Json& data) override {
    socket_.Emit(event, data);
  }
  void Emit(const std::string& event, const protocol::Json& data, AckHandler ack) override {
    socket_.Emit(event, data, std::move(ack));
  }
  void Connect() override { socket_.Connect(); }
  void Close() override { socket_.Close(); }
  void CloseLink() override { socket_.CloseLink(); }
  bool IsConnected() const override { return socket_.IsConnected(); }
  std::string sid() const override { return socket_.sid(); }
  double lastPingMs() const override { return socket_.pingTime(); }
  void ResetPingTime() override { socket_.ResetPingTime(); }

 private:
  // Borrowed, not owned: the component must outlive this object. StartApplication puts it on the
  // same game object as the controller that owns this adapter.
  protocol::SocketIOComponent& socket_;
};

}  // namespace kalvora
