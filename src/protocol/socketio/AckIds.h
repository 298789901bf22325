// Acknowledgement ids of one link, kept on the I/O thread only.
//
// Ids are 32-bit and wrap; an id whose acknowledgement is still awaited is
// skipped, so a reply can never be matched to the wrong request however long
// a link lives. Each id maps to the ticket the emitting side holds.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "protocol/socketio/Packet.h"

namespace kalvora::protocol::socketio {

class AckIds {
 public:
  using Ticket = std::uint64_t;

  // A free id for this ticket.
  AckId Allocate(Ticket ticket);
  // The ticket of an id that is awaited, and the id freed; none otherwise.
  std::optional<Ticket> Complete(std::uint64_t id);
  // Frees the id held for a ticket (its acknowledgement is no longer wanted).
  void Forget(Ticket ticket);
  void Clear();

  std::size_t pending() const { return byId_.size(); }
  // Where the next search for a free id starts (tests set it near the wrap).
  void SetNext(AckId next) { next_ = next; }

 private:
  AckId next_ = 0;
  std::unordered_map<AckId, Ticket> byId_;
  std::unordered_map<Ticket, AckId> byTicket_;
};

}  // namespace kalvora::protocol::socketio
