// The socket client's threads: the I/O thread's loop, the consumer's thread
// driving the network while attached, and the hand-over of happenings from
// one to the other (the JSON of events is read on the consumer's side).
#include <utility>

#include <boost/asio/post.hpp>

#include "protocol/socketio/ClientImpl.h"
#include "protocol/socketio/Packet.h"

namespace kalvora::protocol::socketio {

void SocketIOClient::Impl::RunLoop() {
  for (;;) {
    {
      std::unique_lock lock(driveMutex_);
      if (lent_) {
        resting_ = true;
        driveCv_.notify_all();
        driveCv_.wait(lock, [&] { return !lent_; });
        resting_ = false;
      }
    }
    if (io_.run_one() == 0) break;  // out of work: the client is gone
    RunReady();
    Flush(true);
    if (io_.stopped()) break;
  }
  Flush(true);
  std::lock_guard lock(driveMutex_);
  ioDone_ = true;
  driveCv_.notify_all();
}

void SocketIOClient::Impl::RunReady() {
  // Handlers ready at once are run in rounds of up to this many, or until
  // this many happenings wait (one read may bring hundreds), so a long burst
  // is handed over in slices the consumer can work on meanwhile.
  constexpr std::size_t kRound = 256;
  for (std::size_t i = 1; i < kRound && outbox_.size() < kRound && io_.poll_one() > 0; ++i) {
  }
}

void SocketIOClient::Impl::Attach() {
  std::unique_lock lock(driveMutex_);
  if (lent_) return;
  lent_ = true;
  // Knocks the I/O thread out of its wait; it rests before it waits again.
  asio::post(io_, [] {});
  driveCv_.wait(lock, [&] { return resting_ || ioDone_; });
  attached_.store(std::this_thread::get_id());
}

void SocketIOClient::Impl::Detach() {
  std::lock_guard lock(driveMutex_);
  if (!lent_) return;
  attached_.store(std::thread::id{});
  lent_ = false;
  driveCv_.notify_all();
}

bool SocketIOClient::Impl::Drive(SteadyClock::time_point deadline) {
  driving_ = true;
  // What calls made here between two waits queued (Post) comes first.
  bool handed = Flush(false);
  while (!handed && !interrupt_.load()) {
    if (io_.run_one_until(deadline) == 0) break;  // the deadline (or the end)
    RunReady();
    handed = Flush(false);
  }
  // Whatever asked for this wait to end has had its way: the caller acts now.
  interrupt_.store(false);
  driving_ = false;
  return handed;
}

void SocketIOClient::Impl::Service() {
  driving_ = true;
  if (io_.poll_one() > 0) RunReady();
  Flush(false);
  driving_ = false;
}

void SocketIOClient::Impl::Interrupt() {
  if (AttachedHere()) {
    // A handler run by Drive() itself: no wake-up is needed, only the flag.
    // Outside Drive() the caller is not waiting, and its loop checks its own
    // reasons to wake before it waits again.
    if (driving_) interrupt_.store(true);
    return;
  }
  interrupt_.store(true);
  asio::post(io_, [] {});
}

bool SocketIOClient::Impl::Flush(bool callArrival) {
  if (outbox_.empty()) return false;
  bool wasEmpty;
  bool waiting;
  {
    std::lock_guard lock(queueMutex_);
    wasEmpty = queue_.empty();
    if (wasEmpty) {
      queue_.swap(outbox_);
    } else {
      for (auto& h : outbox_) queue_.push_back(std::move(h));
    }
    waiting = waiters_ > 0;
  }
  outbox_.clear();
  // Only the first hand-over after a drain needs to wake anyone: the
  // consumer takes the whole queue at once.
  if (wasEmpty) {
    if (waiting) queueCv_.notify_one();
    if (callArrival && arrival_) arrival_();
  }
  return true;
}

void SocketIOClient::Impl::PollRaw(std::vector<Happening>& out) {
  std::lock_guard lock(queueMutex_);
  if (out.empty()) {
    out.swap(queue_);
  } else {
    for (auto& h : queue_) out.push_back(std::move(h));
    queue_.clear();
  }
}

bool SocketIOClient::Impl::PollFor(std::vector<Happening>& out, std::chrono::milliseconds timeout) {
  const std::size_t first = out.size();
  if (AttachedHere()) {
    // Something queued before the wait counts as well.
    bool queued;
    {
      std::lock_guard lock(queueMutex_);
      queued = !queue_.empty();
    }
    if (!queued) Drive(SteadyClock::now() + timeout);
    Poll(out);
    return out.size() > first;
  }
  {
    std::unique_lock lock(queueMutex_);
    ++waiters_;
    const bool got = queueCv_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    --waiters_;
    if (!got) return false;
    for (auto& h : queue_) out.push_back(std::move(h));
    queue_.clear();
  }
  ParseBodies(out, first);
  return out.size() > first;
}

bool SocketIOClient::Impl::WaitFor(std::chrono::milliseconds timeout) {
  if (AttachedHere()) {
    bool queued;
    {
      std::lock_guard lock(queueMutex_);
      queued = !queue_.empty();
    }
    return queued || Drive(SteadyClock::now() + timeout);
  }
  std::unique_lock lock(queueMutex_);
  ++waiters_;
  const bool got = queueCv_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  --waiters_;
  return got;
}

// Consumer thread: the JSON of events and acknowledgements, into values of
// their own.
void SocketIOClient::Impl::ParseBodies(std::vector<Happening>& out, std::size_t first) {
  std::size_t keep = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    Happening& h = out[i];
    bool ok = true;
    if (h.kind == HappeningKind::Event) {
      std::string error;
      Json message;
      std::optional<EventData> event;
      if (ReadEvent(h.raw, message, error)) event = SplitEvent(std::move(message), error);
      if (event) {
        h.name = std::move(event->name);
        h.args = std::move(event->args);
      } else {
        Log("event dropped: " + error);
        ok = false;
      }
    } else if (h.kind == HappeningKind::Ack) {
      if (!ReadAckArgs(h.raw, h.args)) {
        Log("acknowledgement data is not a JSON array; answered with none");
      }
    }
    h.raw = std::string();
    if (ok) {
      if (keep != i) out[keep] = std::move(h);
      ++keep;
    }
  }
  out.resize(keep);
}

}  // namespace kalvora::protocol::socketio
