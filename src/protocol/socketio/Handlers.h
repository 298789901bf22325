// Event handlers by event name, run in the order they were added.
//
// Identity. Off() must remove "that handler": a std::function cannot be
// compared, so every handler gets an identity when it is added. Add()
// returns a HandlerId that removes exactly that entry. A handler made from an
// object and one of its methods also carries a HandlerKey (the object's
// address and the method's bytes), so the same object and method remove it
// again without keeping the id; adding the same pair twice gives two entries,
// and one removal drops the earlier one.
//
// Threads. Every call may be made from any thread (the "error" handlers run
// on the socket's I/O thread while the main thread adds and removes others).
// Dispatch() runs a snapshot of the list: a handler added during a dispatch
// runs from the next one on, and a handler removed during a dispatch (by an
// earlier handler, or on another thread) is skipped if it has not run yet.
// A handler that throws is logged and the others still run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/Json.h"

namespace kalvora::protocol::socketio {

using Handler = std::function<void(const Json& data)>;
using HandlerId = std::uint64_t;

struct HandlerKey {
  const void* object = nullptr;
  std::string method;  // the bytes of the member-function pointer
  bool empty() const { return object == nullptr; }
  bool operator==(const HandlerKey&) const = default;

  template <class T, class M>
  static HandlerKey Of(const T* object, M method) {
    HandlerKey key;
    key.object = object;
    key.method.assign(reinterpret_cast<const char*>(&method), sizeof(method));
    return key;
  }
};

class EventHandlers {
 public:
  // `alive`, when given, is asked before each run; once it says false the
  // handler is dropped without running.
  HandlerId Add(std::string_view event, Handler handler, HandlerKey key = {},
                std::function<bool()> alive = {});
  // Drops every handler of the event, then adds this one.
  HandlerId Replace(std::string_view event, Handler handler, HandlerKey key = {},
                    std::function<bool()> alive = {});
  bool Remove(std::string_view event, HandlerId id);
  bool Remove(std::string_view event, const HandlerKey& key);
  void Clear();

  // Runs the event's handlers; returns how many ran.
  std::size_t Dispatch(std::string_view event, const Json& data);
  std::size_t Count(std::string_view event) const;

  void SetLogPrefix(std::string prefix) { logPrefix_ = std::move(prefix); }

 private:
  struct Entry {
    HandlerId id = 0;
    HandlerKey key;
    Handler fn;
    std::function<bool()> alive;
    std::atomic<bool> removed{false};
  };
  // A list is never changed once published: a change makes a new one, so a
  // dispatch holds its snapshot by one reference, without copying.
  using List = std::vector<std::shared_ptr<Entry>>;
  using ListPtr = std::shared_ptr<const List>;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  using Map = std::unordered_map<std::string, ListPtr, NameHash, std::equal_to<>>;

  HandlerId NewEntry(List& list, Handler handler, HandlerKey key, std::function<bool()> alive);
  // Under the lock: makes `list` the event's list (it: the event's entry, or end()).
  void Publish(Map::iterator it, std::string_view event, List list);
  bool RemoveWhere(std::string_view event, const std::function<bool(const Entry&)>& match);

  mutable std::mutex mutex_;
  Map byEvent_;
  HandlerId nextId_ = 1;
  std::string logPrefix_ = "Socket";
};

}  // namespace kalvora::protocol::socketio
