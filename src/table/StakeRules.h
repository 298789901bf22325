// What the local player may do on a turn and what it costs: the stake, the
// raise limit, the chips each move needs, and which of the panel's buttons
// show. Pure functions over the seats (SeatState), so every case is checked
// without a scene, and so the same answers can be compared with what the
// server accepts. The panel and the autoplay policy both ask these rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "table/SeatState.h"
#include "table/TableSeats.h"

namespace kalvora::StakeRules {

// Blinds a player may play before the cards are seen for him.
inline constexpr std::int64_t kMaxBlinds = 4;
// The variation whose cards are seen only after the blinds (Chatti Baat).
inline constexpr std::int64_t kNoSeeVariation = 13;
// What one blind or chaal costs without a table: nothing to refer to.
inline constexpr std::int64_t kNoTableStake = 2;

// The stake for `me` given the seat R it refers to: a seen player pays double
// a blind player's stake (boot or blind) and a blind player half a seen
// player's chaal (rounded towards zero).
std::int64_t StakeFrom(const SeatState& me, const SeatState& ref);

// The raise may be chosen only while the stake is below 128 boots seen, 64 blind.
std::int64_t RaiseLimit(bool seen, std::int64_t boot);
bool CanRaise(std::int64_t stake, bool seen, std::int64_t boot);

// The chips a blind or chaal needs: twice the stake when raised.
std::int64_t BetAmount(std::int64_t stake, bool raised);

// At the start of his turn a player still blind after the last blind sees.
bool MustSee(const SeatState& me);

// What the panel shows and lets the player press.
struct Offer {
  bool see = false;
  bool pack = true;
  bool show = false;
  bool sideShow = false;
  bool chaal = true;  // labelled "CHAAL" when seen, "BLIND" when blind
  bool plus = false;
  bool minus = false;
};

struct Situation {
  std::int64_t stake = 0;
  std::int64_t boot = 0;
  std::int64_t variation = 0;
  std::size_t playing = 0;  // players still in the round
  bool preSeen = false;     // the player before has seen
  bool dealing = false;     // the cards are still being dealt
  bool hasTable = true;
  bool raised = false;
};

Offer Buttons(const SeatState& me, const Situation& s);

// One move as it goes to the server: the status code and the amount staked.
struct Move {
  std::int64_t status = 0;
  std::int64_t amount = 0;
  bool operator==(const Move&) const = default;
};

// Every move the panel lets the player send now, pressing the shown buttons
// with the chips he has: pack, see, blind or chaal (plain, and doubled when
// the raise is offered), show and side show. A stake of 0 or less offers no
// bet (there is nothing to stake against). At most seven moves, no allocation.
struct Moves {
  std::array<Move, 7> list{};
  std::size_t count = 0;
  std::span<const Move> view() const { return {list.data(), count}; }
};
Moves Offered(const SeatState& me, const Situation& s);

// The seat the stake refers to: the player before, or the one before him when
// that one has staked nothing (for example after packing).
template <class Seat>
Seat* ReferenceSeat(std::span<Seat* const> seats, Seat* me) {
  Seat* r = PrePlayingPlayer(seats, me);
  if (r && r->playerLastAmount <= 0) r = PrePlayingPlayer(seats, r);
  return r;
}

template <class Seat>
std::int64_t Stake(std::span<Seat* const> seats, Seat* me) {
  Seat* r = ReferenceSeat(seats, me);
  return r ? StakeFrom(*me, *r) : kNoTableStake;
}

template <class Seat>
Situation SituationOf(std::span<Seat* const> seats, Seat* me, std::int64_t boot,
                      std::int64_t variation, bool dealing, bool raised) {
  Situation s;
  s.stake = Stake(seats, me);
  s.boot = boot;
  s.variation = variation;
  s.playing = totalPlayingPlayers(seats);
  Seat* pre = PrePlayingPlayer(seats, me);
  s.preSeen = pre && pre->isCardSeen;
  s.dealing = dealing;
  s.raised = raised;
  return s;
}

}  // namespace kalvora::StakeRules
