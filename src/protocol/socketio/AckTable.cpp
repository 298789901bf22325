/*
 * Holds reply handlers by ticket until Take hands one out or ExpireOne drops it; either way the
 * entry leaves the map, so a handler is given out at most once.
 */
#include "protocol/socketio/AckTable.h"

namespace kalvora::protocol::socketio {

void AckTable::Add(Ticket ticket, std::string event, double emittedAt, AckHandler handler) {
  entries_[ticket] = Entry{std::move(event), emittedAt, std::move(handler)};
}

std::optional<AckTable::Entry> AckTable::Take(Ticket ticket) {
  auto it = entries_.find(ticket);
  if (it == entries_.end()) return std::nullopt;
  Entry e = std::move(it->second);
  entries_.erase(it);
  return e;
}

std::optional<AckTable::Ticket> AckTable::ExpireOne(double now, double maxAge) {
  if (entries_.empty()) return std::nullopt;
  auto it = entries_.begin();
  // An entry aged exactly maxAge stays: emitted at 20 with maxAge 10, it goes only once now passes
  // 30.
  if (now - it->second.emittedAt <= maxAge) return std::nullopt;
  Ticket ticket = it->first;
  entries_.erase(it);
  return ticket;
}

}  // namespace kalvora::protocol::socketio
