// The link over plain TCP (ws://).
#include "protocol/socketio/LinkT.h"

namespace kalvora::protocol::socketio {

std::shared_ptr<Link> MakePlainLink(SocketIOClient::Impl& impl) {
  return std::make_shared<LinkT<websocket::stream<PlainStream>>>(impl);
}

}  // namespace kalvora::protocol::socketio
