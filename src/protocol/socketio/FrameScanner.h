// Where the frames of a WebSocket byte stream end, from their heads alone
// (FramedStream.h uses it to know when a message has come whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvora::protocol::socketio {

// The frames of a server's byte stream as it arrives: first the HTTP answer
// to the upgrade, up to its blank line, then one WebSocket frame after
// another. Only their heads are read: kind, final bit and where each ends.
class FrameScanner {
 public:
  // The bytes read from the server, in order.
  void Feed(const char* data, std::size_t size);
  // The next message has come whole, in frames a synchronous read takes
  // without writing anything: data frames and pongs. A ping or a close (which
  // Beast answers) is left to the asynchronous read.
  bool MessageReady() const;
  // A message has been read: its frames, and the control frames before
  // them, are behind the reader.
  void MessageRead();

 private:
  struct Frame {
    std::uint64_t end;  // the position just past its payload
    std::uint8_t op;
    bool fin;
  };
  enum class Phase { Http, Head, Payload };

  void HeadRead();

  Phase phase_ = Phase::Http;
  int crlf_ = 0;           // Http: how much of "\r\n\r\n" has just been seen
  std::uint64_t pos_ = 0;  // bytes fed so far
  std::uint8_t head_[14] = {};
  std::size_t headSize_ = 0;
  std::size_t headNeed_ = 2;
  std::uint64_t payloadLeft_ = 0;
  std::vector<Frame> frames_;  // from first_ on: not read yet
  std::size_t first_ = 0;
  // The frames read no longer match the count: the synchronous read is not
  // used again on this link (every message takes the asynchronous read).
  bool lost_ = false;
};

}  // namespace kalvora::protocol::socketio
