'use strict';
// Seat order, stake rules and hand comparison, as pure functions over the
// five seats (null for an empty seat). The stake rules are the ones the client
// offers on its buttons, so a fair client is never refused.

const SEATS = 5;
const MAX_BLINDS = 4;

function playingSorted(seats) {
  return seats.filter((s) => s && s.playing).sort((a, b) => a.sitIndex - b.sitIndex);
}

// The playing seat before `seat` in seat order, wrapping; `seat` itself when it is not playing.
function prePlaying(seats, seat) {
  const list = playingSorted(seats);
  const i = list.indexOf(seat);
  if (i < 0 || list.length === 0) return seat;
  return list[(i - 1 + list.length) % list.length];
}

// The first playing seat after seat number `from`, wrapping (may be the one at `from`).
function nextPlaying(seats, from) {
  for (let k = 1; k <= SEATS; k++) {
    const s = seats[(((from + k) % SEATS) + SEATS) % SEATS];
    if (s && s.playing) return s;
  }
  return null;
}

function nextOccupied(seats, from) {
  for (let k = 1; k <= SEATS; k++) {
    const s = seats[(((from + k) % SEATS) + SEATS) % SEATS];
    if (s) return s;
  }
  return null;
}

// Occupied seats in dealing order: the seat after the dealer first.
function orderFrom(seats, dealSit) {
  const out = [];
  for (let k = 1; k <= SEATS; k++) {
    const s = seats[(((dealSit + k) % SEATS) + SEATS) % SEATS];
    if (s) out.push(s);
  }
  return out;
}

// What one blind or chaal costs `seat` now: from the player who acted before
// (or the one before him when that one has staked nothing); a seen player
// pays double a blind player's stake and a blind player half a seen one's.
function stakeFor(seats, seat) {
  let r = prePlaying(seats, seat);
  if (r.lastAmount <= 0) r = prePlaying(seats, r);
  if (!seat.seen) return r.status === 3 ? Math.trunc(r.lastAmount / 2) : r.lastAmount;
  return r.status === 1 || r.status === 5 ? 2 * r.lastAmount : r.lastAmount;
}

// A blind or chaal of `amount`: the stake, or its double while the stake is
// below the raise limit (128 boots seen, 64 blind).
function allowedBet(stake, amount, seen, boot) {
  if (!Number.isSafeInteger(amount) || stake <= 0) return false;
  if (amount === stake) return true;
  const limit = (seen ? 128 : 64) * boot;
  return amount === 2 * stake && stake < limit;
}

// Hands rank by point, higher first; equal points fall back on luck (which
// separates hands only where a variation makes it: Teen pe Teen's first card).
function compare(a, b) {
  if (a.point !== b.point) return a.point > b.point ? 1 : -1;
  const la = Math.round(a.luck * 1e6);
  const lb = Math.round(b.luck * 1e6);
  if (la !== lb) return la > lb ? 1 : -1;
  return 0;
}

// Winners of a show among `players` (seats with a `hand`). Equal best hands
// share the pot, except in a show asked for by `requester`: he loses a tie.
function winners(players, requester = null) {
  let best = [];
  for (const s of players) {
    if (best.length === 0) best = [s];
    else {
      const c = compare(s.hand, best[0].hand);
      if (c > 0) best = [s];
      else if (c === 0) best.push(s);
    }
  }
  if (best.length > 1 && requester && best.includes(requester)) {
    const rest = best.filter((s) => s !== requester);
    if (rest.length > 0) best = rest;
  }
  return best;
}

module.exports = { SEATS, MAX_BLINDS, prePlaying, nextPlaying, nextOccupied, orderFrom, stakeFor, allowedBet, compare, winners };
