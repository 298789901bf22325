// Neighbours around the table, as the seats and the table ask for them: the
// playing seats (occupied, not packed) in server seat order, each found by
// user id. Works on any seat type that is a SeatState, so the rules are
// checked without a scene. Nothing here allocates: a table has five seats.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "table/SeatState.h"

namespace kalvora {

inline constexpr std::size_t kMaxSeats = 8;

template <class Seat>
std::size_t totalActivePlayers(std::span<Seat* const> seats) {
  return static_cast<std::size_t>(
      std::count_if(seats.begin(), seats.end(), [](const Seat* s) { return s && s->active; }));
}

template <class Seat>
std::size_t totalPlayingPlayers(std::span<Seat* const> seats) {
  return static_cast<std::size_t>(std::count_if(
      seats.begin(), seats.end(), [](const Seat* s) { return s && s->active && !s->isPacked; }));
}

namespace detail {

// The playing seats sorted by server seat number, and where p's user is
// among them (count when absent).
template <class Seat>
std::size_t PlayingRing(std::span<Seat* const> seats, const Seat* p,
                        std::array<Seat*, kMaxSeats>& ring, std::size_t& at) {
  std::size_t n = 0;
  for (Seat* s : seats)
    if (s && s->active && !s->isPacked && n < ring.size()) ring[n++] = s;
  std::stable_sort(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const Seat* a, const Seat* b) { return a->sitIndex < b->sitIndex; });
  at = n;
  if (p)
    for (std::size_t i = 0; i < n; ++i)
      if (ring[i]->playerId == p->playerId) {
        at = i;
        break;
      }
  return n;
}

}  // namespace detail

// The playing seat after p, wrapping; p itself when nobody plays or p is not
// among them.
template <class Seat>
Seat* NextPlayingPlayer(std::span<Seat* const> seats, Seat* p) {
  std::array<Seat*, kMaxSeats> ring{};
  std::size_t at = 0;
  const std::size_t n = detail::PlayingRing(seats, static_cast<const Seat*>(p), ring, at);
  if (n == 0 || at == n) return p;
  return ring[(at + 1) % n];
}

// The playing seat before p, wrapping; p itself when nobody plays or p is
// not among them.
template <class Seat>
Seat* PrePlayingPlayer(std::span<Seat* const> seats, Seat* p) {
  std::array<Seat*, kMaxSeats> ring{};
  std::size_t at = 0;
  const std::size_t n = detail::PlayingRing(seats, static_cast<const Seat*>(p), ring, at);
  if (n == 0 || at == n) return p;
  return ring[(at + n - 1) % n];
}

}  // namespace kalvora
