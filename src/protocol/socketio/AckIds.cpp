#include "protocol/socketio/AckIds.h"

namespace kalvora::protocol::socketio {

AckId AckIds::Allocate(Ticket ticket) {
  // Terminates: fewer than 2^32 ids can be pending at once in any real run
  // (each holds memory on both sides), so a free one is always found.
  AckId id = next_;
  while (byId_.count(id)) ++id;  // wraps at 2^32 by unsigned arithmetic
  next_ = id + 1;
  byId_.emplace(id, ticket);
  byTicket_[ticket] = id;
  return id;
}

std::optional<AckIds::Ticket> AckIds::Complete(std::uint64_t id) {
  if (id > UINT32_MAX) return std::nullopt;
  auto it = byId_.find(static_cast<AckId>(id));
  if (it == byId_.end()) return std::nullopt;
  Ticket ticket = it->second;
  byId_.erase(it);
  byTicket_.erase(ticket);
  return ticket;
}

void AckIds::Forget(Ticket ticket) {
  auto it = byTicket_.find(ticket);
  if (it == byTicket_.end()) return;
  byId_.erase(it->second);
  byTicket_.erase(it);
}

void AckIds::Clear() {
  byId_.clear();
  byTicket_.clear();
}

}  // namespace kalvora::protocol::socketio
