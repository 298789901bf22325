// The link over a Beast WebSocket, for a plain or a TLS stream. Included by
// PlainLink.cpp and SecureLink.cpp only.
#pragma once

#include <deque>
#include <string>
#include <type_traits>

#include <openssl/ssl.h>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "protocol/socketio/ClientImpl.h"
#include "protocol/socketio/FramedStream.h"

namespace kalvora::protocol::socketio {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A bare socket on the io_context's own executor type rather than a
// type-erased one, and without beast::basic_stream, whose timeouts are not
// used (the WebSocket keeps its own) but whose shared state every read pays
// for.
using TcpStream = asio::basic_stream_socket<tcp, Executor>;
// What the WebSocket runs on over plain TCP (TLS: SecureLink.cpp).
using PlainStream = FramedStream<TcpStream>;

inline bool IsIpLiteral(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

inline std::string Describe(const boost::system::error_code& ec) {
  return ec.message();
}

// A link goes one way: resolve, connect, TLS when secure, WebSocket handshake, then reads and
// writes until it is aborted. Each started operation holds a shared_ptr to the link, so the link
// must be owned by a shared_ptr before Start(). The flags have no lock: calls and handlers have to
// run on impl_'s executor.
template <class WsStream>
class LinkT final : public Link {
 public:
  static constexpr bool kSecure = !std::is_same_v<typename WsStream::next_layer_type, PlainStream>;

  template <class... StreamArgs>
  explicit LinkT(SocketIOClient::Impl& impl, StreamArgs&&... args)
      : impl_(impl),
        resolver_(impl.executor()),
        ws_(impl.executor(), std::forward<StreamArgs>(args)...),
        closeTimer_(impl.executor()) {}

  void Start() override {
    const auto& url = impl_.url();
    auto self = shared_from_this();
    resolver_.async_resolve(
        url.host, url.port,
        [this, self](const boost::system::error_code& ec, tcp::resolver::results_type results) {
          // Cancelling cannot recall a completion that is already queued, so a successful result
          // may still arrive after Abort(); going on would open the socket again.
          if (aborted_) return;
          if (ec) return Fail("cannot resolve the host: " + Describe(ec), true);
          OnResolved(results);
        });
  }

  // Beast allows one async_write at a time. A frame that comes during a write, or before the
  // handshake is done, only waits in queue_: the write's handler or the handshake's takes it from
  // there. Once closing, new frames are dropped.
  void Send(std::string frame) override {
    if (closing_ || aborted_) return;
    queue_.push_back(std::move(frame));
    if (!writing_ && up_) WriteNext();
  }

  // Overtakes what is queued but not the frame being written: with a in flight and b, c queued, x
  // goes out as a, x, b, c. Two waiting frames sent this way leave in reverse order.
  void SendFirst(std::string frame) override {
    if (closing_ || aborted_) return;
    queue_.push_front(std::move(frame));
    if (!writing_ && up_) WriteNext();
  }

  bool Ping(const std::string& payload) override {
    if (!up_ || pinging_ || closing_ || aborted_) return false;
    pinging_ = true;
    pingPayload_ = payload;
    auto self = shared_from_this();
    // ping_data holds at most 125 bytes and c_str() ends at the first zero byte, so the payload
    // must be short text. Completion means only that the ping was written; the pong comes through
    // the control callback.
    ws_.async_ping(websocket::ping_data(pingPayload_.c_str()),
                   [this, self](const boost::system::error_code& ec) {
                     pinging_ = false;
                     if (aborted_ || closing_) return;
                     if (ec) Fail("ping failed: " + Describe(ec), true);
                   });
    return true;
  }

  // Frames already queued still go out: during a write, WriteNext() starts the close once queue_
  // is empty. The timer bounds the whole of it. A link that is not up yet has no WebSocket to
  // close and is aborted.
  void CloseGracefully() override {
    if (aborted_ || closing_) return;
    closing_ = true;
    auto self = shared_from_this();
    closeTimer_.expires_after(kCloseTimeout);
    closeTimer_.async_wait([this, self](const boost::system::error_code& ec) {
      if (!ec) Abort();
    });
    if (!up_) return Abort();
    if (!writing_) StartClose();
  }

  // Closing the socket makes the pending operations complete with an error, and their handlers
  // then release the link. No close frame or TLS goodbye is sent. Errors are ignored because the
  // socket may never have been connected.
  void Abort() override {
    if (aborted_) return;
    aborted_ = true;
    boost::system::error_code ignored;
    resolver_.cancel();
    closeTimer_.cancel();
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close(ignored);
  }

 private:
  // While closing, an error is just the end of the link, so it is not reported.
  void Fail(const std::string& what, bool raiseError) {
    if (aborted_) return;
    if (closing_) return Abort();
    impl_.OnLinkError(this, what, raiseError);
  }

  void OnResolved(const tcp::resolver::results_type& results) {
    auto self = shared_from_this();
    asio::async_connect(beast::get_lowest_layer(ws_), results,
                        [this, self](const boost::system::error_code& ec, const tcp::endpoint&) {
                          if (aborted_) return;
                          if (ec) return Fail("cannot connect: " + Describe(ec), true);
                          boost::system::error_code ignored;
                          beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true), ignored);
                          if constexpr (kSecure) {
                            StartTls();
                          } else {
                            StartWebSocket();
                          }
                        });
  }

  void StartTls() {
    if constexpr (kSecure) {
      const auto& host = impl_.url().host;
      auto& tls = ws_.next_layer().next_layer();
      SSL* ssl = tls.native_handle();
      // SNI carries host names only; an address literal is left out.
      if (!IsIpLiteral(host) && !SSL_set_tlsext_host_name(ssl, host.c_str())) {
        return Fail("cannot set the TLS server name", true);
      }
      // Both must be set before the handshake: verify_peer checks the chain, and the callback also
      // matches the certificate to the host.
      tls.set_verify_mode(asio::ssl::verify_peer);
      tls.set_verify_callback(asio::ssl::host_name_verification(host));
      auto self = shared_from_this();
      tls.async_handshake(asio::ssl::stream_base::client,
                          [this, self](const boost::system::error_code& ec) {
                            if (aborted_) return;
                            if (ec) return Fail("TLS handshake failed: " + Describe(ec), true);
                            StartWebSocket();
                          });
    }
  }

  void StartWebSocket() {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = impl_.options().connectTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "kalvora"); }));
    ws_.read_message_max(impl_.options().maxIncomingMessage);
    ws_.auto_fragment(false);
    ws_.text(true);
    // Captures no self: ws_ stores this callback, and a shared_ptr in it would keep the link alive
    // for ever. It runs inside an operation on ws_, whose handler holds the link.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::pong && !aborted_ && !closing_) {
        impl_.OnPong(this, std::string_view(payload.data(), payload.size()));
      }
    });
    auto self = shared_from_this();
    ws_.async_handshake(impl_.url().hostHeader, impl_.url().target,
                        [this, self](const boost::system::error_code& ec) {
                          if (aborted_) return;
                          if (ec) return Fail("WebSocket handshake failed: " + Describe(ec), true);
                          // Set before OnLinkUp() so that frames sent from there are written at
                          // once; the check of writing_ below then avoids a second write.
                          up_ = true;
                          impl_.OnLinkUp(this);
                          Read();
                          if (!writing_ && !queue_.empty()) WriteNext();
                        });
  }

  void Read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [this, self](const boost::system::error_code& ec, std::size_t) {
      if (aborted_) return;
      if (ec) return ReadFailed(ec);
      if (!Delivered()) return;
      // The messages that are here whole already are read now, without a
      // trip through the scheduler each: a round of them at most, so what
      // else is ready (writes, timers) has its turn between rounds. Not while
      // closing: Beast's close then reads the stream too.
      constexpr int kRound = 256;
      // i starts at 1 for the message async_read delivered, so up to 255 more follow.
      // MessageReady() guards each blocking read, which would otherwise stall the whole loop.
      for (int i = 1; i < kRound && !closing_ && ws_.next_layer().frames().MessageReady(); ++i) {
        boost::system::error_code failed;
        ws_.read(buffer_, failed);
        if (aborted_) return;
        if (failed) return ReadFailed(failed);
        if (!Delivered()) return;
      }
      // Keep one read pending even while closing: Beast delivers pongs and
      // the peer's close only to a pending read.
      Read();
    });
  }

  // A message has been read into buffer_: to the client with it. False when
  // the link has been aborted meanwhile.
  bool Delivered() {
    ws_.next_layer().frames().MessageRead();
    if (ws_.got_text()) {
      // flat_buffer keeps the message in one piece, so a view covers it without a copy. The view
      // is good only until the clear() below.
      auto data = buffer_.cdata();
      impl_.OnText(this, std::string_view(static_cast<const char*>(data.data()), data.size()));
    } else {
      impl_.OnBinary(this);
    }
    buffer_.clear();
    return !aborted_;
  }

  void ReadFailed(const boost::system::error_code& ec) {
    if (closing_) return Abort();
    if (ec == websocket::error::closed) return Fail("closed by the server", false);
    Fail("link lost: " + Describe(ec), true);
  }

  void WriteNext() {
    if (queue_.empty()) {
      if (closing_) StartClose();
      return;
    }
    writing_ = true;
    // async_write does not copy the bytes, so they stay in current_ until it completes, out of
    // reach of changes to queue_.
    current_ = std::move(queue_.front());
    queue_.pop_front();
    auto self = shared_from_this();
    ws_.async_write(asio::buffer(current_),
                    [this, self](const boost::system::error_code& ec, std::size_t) {
                      writing_ = false;
                      if (aborted_) return;
                      if (ec) return Fail("write failed: " + Describe(ec), true);
                      WriteNext();
                    });
  }

  void StartClose() {
    // Both CloseGracefully() and WriteNext() can lead here, but async_close may be started only
    // once.
    if (aborted_ || closeStarted_) return;
    closeStarted_ = true;
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kCloseTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    auto self = shared_from_this();
    ws_.async_close(websocket::close_code::normal, [this, self](const boost::system::error_code&) {
      Abort();
      impl_.OnLinkClosed(this);
    });
  }

  SocketIOClient::Impl& impl_;
  tcp::resolver resolver_;
  WsStream ws_;
  asio::steady_timer closeTimer_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::string current_;
  std::string pingPayload_;
  bool up_ = false;
  bool writing_ = false;
  bool pinging_ = false;
  bool closing_ = false;
  bool closeStarted_ = false;
  bool aborted_ = false;
};

}  // namespace kalvora::protocol::socketio
