// The layer under the link's Beast WebSocket: it reads the socket (or its
// TLS layer) in large pieces and follows the frame heads of what it has read,
// so the link can tell when the next message is already here whole. Such a
// message is read with Beast's synchronous read, which then needs no byte
// that has not come and so never waits; a burst of small messages is read in
// one handler, where Beast's asynchronous read would take a trip through the
// scheduler, with a poll of the network, for every message it finds buffered.
// Included by LinkT.h only.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/system_error.hpp>

#include "protocol/socketio/FrameScanner.h"

namespace kalvora::protocol::socketio {

// The stream Beast's WebSocket runs on: the next layer's bytes, read into a
// buffer of its own in large pieces and handed to Beast as it asks, each
// piece shown to the scanner as it comes. Writes go straight through.
template <class Next>
class FramedStream {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  // A burst of pushes is ~90 bytes a message: hundreds a read.
  static constexpr std::size_t kReadSize = 64 * 1024;

  template <class... Args>
  explicit FramedStream(Args&&... args) : next_(std::forward<Args>(args)...) {
    buffer_.resize(kReadSize);
  }

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  FrameScanner& frames() { return frames_; }

  // Beast's synchronous read, used only while a whole message is here: there
  // is always something to hand over then. Nothing here is an error rather
  // than a wait.
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    ec = {};
    if (head_ == tail_) {
      ec = boost::asio::error::would_block;
      return 0;
    }
    return Take(buffers);
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    boost::system::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    if (head_ != tail_) {
      // Here already: handed over from the queue, never from inside this call.
      boost::asio::post(next_.get_executor(),
                        [this, buffers, h = std::forward<Handler>(handler)]() mutable {
                          const std::size_t n = Take(buffers);
                          h(boost::system::error_code{}, n);
                        });
      return;
    }
    head_ = tail_ = 0;
    next_.async_read_some(boost::asio::buffer(buffer_.data(), buffer_.size()),
                          [this, buffers, h = std::forward<Handler>(handler)](
                              const boost::system::error_code& ec, std::size_t n) mutable {
                            tail_ = n;
                            frames_.Feed(buffer_.data(), n);
                            // Bytes first; a failure that came with them comes again on the
                            // next read.
                            if (n == 0) return h(ec, std::size_t{0});
                            const std::size_t taken = Take(buffers);
                            h(boost::system::error_code{}, taken);
                          });
  }

  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
    return next_.write_some(buffers, ec);
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    return next_.write_some(buffers);
  }
  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  template <class Buffers>
  std::size_t Take(const Buffers& buffers) {
    const std::size_t n = boost::asio::buffer_copy(
        buffers, boost::asio::buffer(buffer_.data() + head_, tail_ - head_));
    head_ += n;
    return n;
  }

  Next next_;
  std::vector<char> buffer_;
  std::size_t head_ = 0;  // handed to Beast up to here
  std::size_t tail_ = 0;  // read up to here
  FrameScanner frames_;
};

// The synchronous end is reached only from a synchronous read that failed
// the WebSocket (a frame Beast refuses): the socket is shut at once rather
// than waiting on this thread for the peer's end of it.
template <class Next>
void teardown(boost::beast::role_type /*role*/, FramedStream<Next>& stream,
              boost::system::error_code& ec) {
  auto& socket = boost::beast::get_lowest_layer(stream);
  socket.shutdown(boost::asio::socket_base::shutdown_both, ec);
  socket.close(ec);
  ec = {};
}

// The closing handshake ends with the next layer's own.
template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, FramedStream<Next>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace kalvora::protocol::socketio
