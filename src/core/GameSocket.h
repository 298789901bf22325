// The game socket as the program uses it: named events with one JSON body
// each way, acknowledgements, and the link's state. The real one is the
// socket.io component; scene tests use a fake that records emits and injects
// acknowledgements and pushes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace kalvora {

class GameSocket {
 public:
  // An event's body (its first argument; null when it has none).
  using Handler = std::function<void(const protocol::Json& data)>;
  // An acknowledgement's whole argument array; callers read element 0.
  using AckHandler = std::function<void(const protocol::Json& args)>;
  using HandlerId = std::uint64_t;

  virtual ~GameSocket() = default;

  // Handlers run on the main thread in the order they were added, except
  // "error", which runs on the link's own thread with no data.
  virtual HandlerId On(const std::string& event, Handler handler) = 0;
  virtual HandlerId OnReplace(const std::string& event, Handler handler) = 0;
  virtual void Off(const std::string& event, HandlerId id) = 0;
  virtual void AllOff() = 0;

  virtual void Emit(const std::string& event, const protocol::Json& data) = 0;
  virtual void Emit(const std::string& event, const protocol::Json& data, AckHandler ack) = 0;

  virtual void Connect() = 0;
  virtual void Close() = 0;
  // Drops the underlying link so that it reconnects.
  virtual void CloseLink() = 0;
  virtual bool IsConnected() const = 0;
  virtual std::string sid() const = 0;
  // Round trip of the last ping in milliseconds, 0 when none.
  virtual double lastPingMs() const = 0;
  virtual void ResetPingTime() = 0;
};

}  // namespace kalvora
