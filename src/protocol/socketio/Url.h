// Where the link goes: the server address as configured ("ws://host:port",
// "https://host/", or a full ".../socket.io/?EIO=4&transport=websocket"),
// turned into what the TCP, TLS and WebSocket handshakes need.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvora::protocol::socketio {

struct SocketUrl {
  bool secure = false;     // wss or https
  std::string host;        // without brackets for IPv6
  std::string port;        // decimal
  std::string target;      // path and query of the upgrade request
  std::string hostHeader;  // host[:port] as the Host header wants it
};

// ws, wss, http and https; a missing path becomes "/socket.io/"; the query
// gains EIO=4 and transport=websocket unless it names EIO already. None for
// another scheme, an empty host or a bad port; `error` says which.
std::optional<SocketUrl> ParseSocketUrl(std::string_view url, std::string& error);

}  // namespace kalvora::protocol::socketio
