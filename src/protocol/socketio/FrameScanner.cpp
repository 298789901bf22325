/*
 * Follows a WebSocket byte stream just closely enough to know which messages have arrived whole.
 * Feed() runs a state machine whose state outlives the call, so a head or payload may be split
 * between reads. HeadRead() queues each frame with its absolute end, MessageReady() compares those
 * ends with pos_, and MessageRead() moves first_ on. Bytes must be fed once and in order, and each
 * message read must be reported, or the queue and the reader drift apart.
 */
#include "protocol/socketio/FrameScanner.h"

#include <algorithm>

namespace kalvora::protocol::socketio {

void FrameScanner::Feed(const char* data, std::size_t size) {
  const char* p = data;
  const char* const end = data + size;
  while (p != end) {
    switch (phase_) {
      case Phase::Http: {
        static constexpr char kBlank[] = "\r\n\r\n";
        const char c = *p++;
        ++pos_;
        if (c == kBlank[crlf_]) {
          if (++crlf_ == 4) phase_ = Phase::Head;
        } else {
          // A mismatched "\r" may itself begin the blank line, so "\r\r\n\r\n" is still found.
          crlf_ = c == '\r' ? 1 : 0;
        }
        break;
      }
      case Phase::Head:
        head_[headSize_++] = static_cast<std::uint8_t>(*p++);
        ++pos_;
        if (headSize_ == 2) {
          const std::uint8_t len = head_[1] & 0x7f;
          // A length field of 126 without a mask needs 2 + 2 = 4 bytes; the longest head, 2 + 8 +
          // 4, just fills head_.
          headNeed_ = 2 + (len == 126 ? 2 : len == 127 ? 8 : 0) + ((head_[1] & 0x80) ? 4 : 0);
        }
        if (headSize_ == headNeed_) HeadRead();
        break;
      case Phase::Payload: {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(payloadLeft_, end - p));
        p += step;
        pos_ += step;
        payloadLeft_ -= step;
        if (payloadLeft_ == 0) phase_ = Phase::Head;
        break;
      }
    }
  }
}

void FrameScanner::HeadRead() {
  std::uint64_t len = head_[1] & 0x7f;
  if (len >= 126) {
    const std::size_t bytes = len == 126 ? 2 : 8;
    len = 0;
    // Big-endian: the bytes 0x01 0x00 give 256.
    for (std::size_t i = 0; i < bytes; ++i) len = (len << 8) | head_[2 + i];
  }
  frames_.push_back(
      Frame{pos_ + len, static_cast<std::uint8_t>(head_[0] & 0x0f), (head_[0] & 0x80) != 0});
  headSize_ = 0;
  headNeed_ = 2;
  payloadLeft_ = len;
  phase_ = len > 0 ? Phase::Payload : Phase::Head;
}

bool FrameScanner::MessageReady() const {
  if (lost_) return false;
  for (std::size_t i = first_; i < frames_.size(); ++i) {
    const Frame& f = frames_[i];
    // Ends only grow along the queue, so nothing after an incomplete frame can be whole.
    if (f.end > pos_) return false;
    switch (f.op) {
      case 0x0:  // continuation
      case 0x1:  // text
      case 0x2:  // binary
        if (f.fin) return true;
        break;
      case 0xa:  // pong
        break;
      default:  // ping, close, or what Beast refuses
        return false;
    }
  }
  return false;
}

void FrameScanner::MessageRead() {
  for (;;) {
    if (first_ == frames_.size()) {
      // A message the heads did not show: the count is off.
      lost_ = true;
      break;
    }
    const Frame f = frames_[first_++];
    if (f.op <= 0x2 && f.fin) break;
  }
  if (first_ == frames_.size()) {
    frames_.clear();
    first_ = 0;
  } else if (first_ >= 1024) {
    // Dropping read frames in batches spares shifting the vector at every message.
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
  }
}

}  // namespace kalvora::protocol::socketio
