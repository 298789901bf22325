// Acknowledgement handlers waiting for their reply, on the consuming thread.
//
// Each is kept under the ticket its emit returned, with the time it was
// emitted, oldest first. An entry older than the expiration time is dropped
// by ExpireOne(), which drops at most one per call (the component calls it
// once a frame), and its handler never runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "protocol/Json.h"

namespace kalvora::protocol::socketio {

using AckHandler = std::function<void(const Json& args)>;

class AckTable {
 public:
  using Ticket = std::uint64_t;
  struct Entry {
    std::string event;
    double emittedAt = 0;
    AckHandler handler;
  };

  void Add(Ticket ticket, std::string event, double emittedAt, AckHandler handler);
  // The entry of a ticket, removed; none when it expired or is unknown.
  std::optional<Entry> Take(Ticket ticket);
  // Drops the oldest entry when it was emitted more than maxAge before now,
  // and returns its ticket.
  std::optional<Ticket> ExpireOne(double now, double maxAge);
  std::size_t size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  // Tickets grow with every emit, so the first entry is the oldest.
  std::map<Ticket, Entry> entries_;
};

}  // namespace kalvora::protocol::socketio
