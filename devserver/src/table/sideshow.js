'use strict';
// The side show, as methods of Table: a seen player asks the previous one to
// compare hands; the asked player answers (or the time runs out) and the
// weaker hand packs.

const stakes = require('../stakes');

module.exports = {
  askSideShow(requester, target) {
    this.token++;
    this.phase = 'sideshow';
    this.sideShow = { requester, target };
    const token = this.token;
    const window = Math.max(1000, this.ctx.opts.turnMs - 4000);
    this.setTimer(window, () => {
      if (token !== this.token || this.phase !== 'sideshow') return;
      this.sideShow = null;
      this.statusChange(requester, 11, requester.lastAmount);
      this.advance(requester, { seat: requester, status: 1, amount: 0 });
    });
    if (target.isBot) this.ctx.bots.onSideShow(this, target, requester, token);
  },

  // The asked player's answer. Returns null when accepted, else { code, message }.
  answerSideShow(seat, accept, requesterId) {
    const ss = this.sideShow;
    if (this.phase !== 'sideshow' || !ss || ss.target !== seat) return { code: 409, message: 'No side show is waiting for you' };
    if (requesterId !== null && requesterId !== ss.requester.id) return { code: 400, message: 'That player did not ask you' };
    this.token++;
    this.clearTimer();
    const requester = ss.requester;
    seat.timeoutRounds = 0;
    if (!accept) {
      this.sideShow = null;
      this.statusChange(seat, 9, seat.lastAmount);
      this.advance(requester, { seat: requester, status: 1, amount: 0 });
      return null;
    }
    this.statusChange(seat, 8, seat.lastAmount);
    // Equal hands: the player who asked loses.
    const requesterWins = stakes.compare(requester.hand, seat.hand) > 0;
    const winner = requesterWins ? requester : seat;
    const loser = requesterWins ? seat : requester;
    // Only the two players see each other's cards. The asked player comes first,
    // so that a client crowning the first of equal points crowns him.
    const body = { ...this.roomFields(), Users: [this.showEntry(seat), this.showEntry(requester)] };
    this.sendTo(seat, 'ON_SHOW_PLAYER_CARD', body);
    this.sendTo(requester, 'ON_SHOW_PLAYER_CARD', body);
    this.phase = 'sideshow-result';
    const token = this.token;
    this.setTimer(this.ctx.opts.showMs, () => {
      if (token !== this.token) return;
      this.sideShow = null;
      this.statusChange(winner, 12, winner.lastAmount);
      if (loser.playing) {
        loser.packed = true;
        loser.status = 2;
        loser.lastAmount = 0;
        this.statusChange(loser, 2, 0);
      }
      this.advance(requester, { seat: loser, status: 2, amount: 0 });
    });
    return null;
  },
};
