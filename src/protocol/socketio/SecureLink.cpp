// The link over TLS (wss://).
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "protocol/socketio/LinkT.h"

namespace kalvora::protocol::socketio {

using SecureStream = FramedStream<beast::ssl_stream<TcpStream>>;

// The context passes through LinkT's variadic constructor to the stream under the WebSocket;
// MakePlainLink() has nothing to pass there.
std::shared_ptr<Link> MakeSecureLink(SocketIOClient::Impl& impl, asio::ssl::context& ssl) {
  return std::make_shared<LinkT<websocket::stream<SecureStream>>>(impl, ssl);
}

}  // namespace kalvora::protocol::socketio
