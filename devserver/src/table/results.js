'use strict';
// The end of a round, as methods of Table: the show, the settlement through
// the rules tool's ranking, the refund when nobody is left, the pause after a
// result and what follows it.

const stakes = require('../stakes');

module.exports = {
  handDetail(seat) {
    const h = seat.hand;
    return { point: h.point, handType: h.handType, description: h.description, luck: h.luck, handTypeName: h.handTypeName };
  },

  showEntry(seat) {
    return { UserId: seat.id, SitIndex: seat.sitIndex, Result: { baseCard: seat.cards, cards: seat.cards, handDetail: this.handDetail(seat) } };
  },

  // Every hand still in is turned over; `requester` asked for the show.
  showdown(players, requester) {
    this.token++;
    this.clearTimer();
    this.phase = 'showing';
    this.current = null;
    this.sideShow = null;
    this.broadcast('ON_SHOW_PLAYER_CARD', { Users: players.map((s) => this.showEntry(s)) });
    const token = this.token;
    this.setTimer(this.ctx.opts.showMs, () => {
      if (token === this.token) this.settle(players.filter((s) => this.seats[s.sitIndex] === s), requester);
    });
  },

  finishSolo() {
    const alive = this.playing();
    if (alive.length === 0) {
      // Nobody left to pay: the stakes go back (everyone left at once).
      this.refundRound();
      return;
    }
    this.settle(alive, null);
  },

  refundRound() {
    this.token++;
    this.clearTimer();
    for (const s of this.seats) if (s && s.isBot && s.inRound && s.staked > 0) this.credit(s, s.staked);
    for (const [uid, amount] of this.roundStakes) {
      const a = this.ctx.accounts.get(uid);
      if (a) this.ctx.accounts.adjust(a, this.currency, amount);
      this.ctx.pushChips(uid);
    }
    this.roundStakes = new Map();
    this.closeLedger();
    this.endRound();
  },

  settle(players, requester) {
    this.token++;
    this.clearTimer();
    if (players.length === 0) {
      this.refundRound();
      return;
    }
    const winners = stakes.winners(players, requester);
    const share = Math.floor(this.pot / winners.length);
    let rest = this.pot - share * winners.length;
    const order = stakes.orderFrom(this.seats, this.dealSit).filter((s) => winners.includes(s));
    const wins = new Map();
    for (const w of order) {
      const amount = share + rest;
      rest = 0;
      wins.set(w, amount);
      this.credit(w, amount);
    }
    const roundPlayers = this.seats.filter((s) => s && s.inRound);
    for (const s of roundPlayers) {
      s.roundTotal += 1;
      if (wins.has(s)) s.roundWin += 1;
    }
    if (this.family) {
      const won = new Map([...wins].map(([s, a]) => [s.id, a]));
      const ids = new Set([...this.roundStakes.keys(), ...[...won.keys()].filter((id) => !this.seatOf(id) || !this.seatOf(id).isBot)]);
      this.ctx.family.recordRound(this.family, [...ids].map((id) => ({ userId: id, net: (won.get(id) || 0) - (this.roundStakes.get(id) || 0) })));
    }
    this.roundStakes = new Map();
    this.closeLedger();
    let users = players;
    if (players.length === 2 && winners.length === 1) users = players[0] === winners[0] ? [players[1], players[0]] : players;
    this.log(`round ${this.roundNo}: pot ${this.pot} to ${[...wins.keys()].map((s) => s.id).join(', ')}`);
    this.lastResult = { RoundNo: this.roundNo, PotAmount: this.pot, Winners: [...wins.keys()].map((s) => String(s.id)) };
    this.broadcast('ON_RESULT', {
      PotAmount: this.pot,
      Users: users.map((s) => ({ ...this.showEntry(s), WinAmount: wins.get(s) || 0 })),
    });
    for (const s of roundPlayers) this.pushChips(s);
    this.endRound();
  },

  endRound() {
    this.status = 1;
    this.phase = 'result';
    this.phaseStarted = Date.now();
    this.current = null;
    this.sideShow = null;
    this.setTimer(this.ctx.opts.resultMs, () => this.afterRound());
  },

  afterRound() {
    for (const s of this.occupied()) s.resetRound();
    this.pot = 0;
    this.phase = 'waiting';
    this.status = 1;
    if (this.closing) this.sweepSeats(this.boot);
    if (this.closing) {
      this.close();
      return;
    }
    for (const s of this.occupied()) {
      if (!s.connected || s.leaving) this.removeSeat(s, s.leaving || 'disconnected');
    }
    if (this.closed) return;
    if (this.humans().length === 0) {
      this.maybeClose();
      return;
    }
    if (this.occupied().length >= 2) this.startCountdown();
    else this.goWaiting();
  },

  // Family table past its time: the round in play finishes first.
  expire(message) {
    this.closing = message;
    if (this.status !== 2 && this.phase !== 'showing' && this.phase !== 'result') {
      this.token++;
      this.clearTimer();
      this.sweepSeats(this.boot);
      this.close();
    }
  },
};
