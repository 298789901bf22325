'use strict';
// The round of a table, as methods of Table: the countdown, the sweep of the
// seats before a deal, the dealer's choice of variation, the deal and its
// boot, the turns with their time-outs and every player's move.

const { shuffledDeck } = require('../random');
const stakes = require('../stakes');
const cat = require('../catalogue');
const { NO_CARD, MAX_TIMEOUT_ROUNDS, POT_LIMIT_BOOTS, V } = require('./constants');

module.exports = {
  maybeStart() {
    if (this.closed || this.phase !== 'waiting') return;
    if (this.occupied().length >= 2) this.startCountdown();
  },

  goWaiting() {
    this.clearTimer();
    this.token++;
    const changed = this.status !== 0;
    this.status = 0;
    this.phase = 'waiting';
    this.phaseStarted = Date.now();
    this.current = null;
    this.pot = 0;
    if (!this.isVariationRoom) this.variation = 0;
    if (changed) this.announceStatus();
  },

  startCountdown() {
    this.status = 1;
    this.phase = 'countdown';
    this.phaseStarted = Date.now();
    this.pot = 0;
    this.current = null;
    this.joker = NO_CARD;
    this.announceStatus();
    this.setTimer(this.ctx.opts.countdownMs, () => this.beginRound());
  },

  // Takes away the seats that must go before a deal: gone, idle, or unable to
  // cover the boot.
  sweepSeats(boot) {
    for (const s of this.occupied()) {
      let reason = s.leaving;
      if (!reason && !s.connected) reason = 'disconnected';
      if (!reason && s.timeoutRounds >= (this.ctx.opts.idleRounds || MAX_TIMEOUT_ROUNDS)) reason = 'You were removed from the table for missing your turns.';
      if (!reason && this.balance(s) < boot) {
        reason = s.isBot ? 'bot out of chips' : "You don't have sufficient chips. Please buy chips.";
      }
      if (!reason && this.closing) reason = this.closing;
      if (!reason && s.isBot && s.player.bot.auto && this.humans().length >= 2 && this.ctx.opts.bots) reason = 'bot makes room';
      if (!reason) continue;
      if (!s.isBot && s.connected) this.sendTo(s, 'ON_SEND_PLAYER_TO_LOBBY', { ...this.roomFields(), Message: reason === 'disconnected' ? 'Disconnected' : reason });
      this.removeSeat(s, reason);
    }
  },

  beginRound() {
    if (this.closed) return;
    this.sweepSeats(this.boot);
    if (this.closed) return;
    if (this.occupied().length < 2) {
      this.goWaiting();
      return;
    }
    this.roundNo++;
    // The deal moves one seat on every round.
    const next = stakes.nextOccupied(this.seats, this.dealSit);
    this.dealSit = next ? next.sitIndex : this.occupied()[0].sitIndex;
    if (this.isVariationRoom) {
      this.status = 3;
      this.phase = 'choosing';
      this.phaseStarted = Date.now();
      this.variation = 0;
      this.joker = NO_CARD;
      this.announceStatus();
      const dealer = this.dealSeat();
      const token = this.token;
      this.setTimer(this.ctx.opts.chooseMs, () => {
        if (token === this.token && this.phase === 'choosing') this.chooseVariation(this.randomVariation());
      });
      if (dealer.isBot) this.ctx.bots.chooseVariation(this, dealer);
      else if (!dealer.connected) this.chooseVariation(this.randomVariation());
    } else {
      this.variation = 0;
      this.deal();
    }
  },

  // The dealing player's choice (or the server's, when the time runs out).
  chooseVariation(code) {
    if (this.phase !== 'choosing') return false;
    this.clearTimer();
    this.variation = code;
    this.deal();
    return true;
  },

  deal() {
    this.phase = 'evaluating';
    this.phaseStarted = Date.now();
    const token = ++this.token;
    const boot = this.roundBoot();
    if (boot !== this.boot) this.sweepSeats(boot);
    if (this.closed) return;
    const seats = this.occupied();
    if (seats.length < 2) {
      this.goWaiting();
      return;
    }
    const deck = shuffledDeck(this.rng);
    this.joker = this.variation === V.JOKER || this.variation === V.COLOR_JOKER ? deck.pop() : NO_CARD;
    // Cards go round one at a time from the seat after the dealer.
    const order = stakes.orderFrom(this.seats, this.dealSit);
    const hands = new Map(order.map((s) => [s, []]));
    for (let r = 0; r < 3; r++) for (const s of order) hands.get(s).push(deck.pop());
    const jokerForRules = this.joker.Value ? this.joker : null;
    Promise.all(order.map((s) => this.ctx.rules.evaluate(hands.get(s), this.variation, jokerForRules)))
      .then(
        this.guard((results) => {
          if (token !== this.token || this.closed) return;
          order.forEach((s, i) => {
            s.cards = hands.get(s);
            s.hand = results[i];
          });
          this.startDeal(order.filter((s) => this.seats[s.sitIndex] === s));
        }),
      )
      .catch(
        this.guard((e) => {
          if (token !== this.token || this.closed) return;
          this.ctx.log.error(`table ${this.id}: cannot evaluate the deal: ${e.message}`);
          this.goWaiting();
          this.setTimer(2000, () => this.maybeStart());
        }),
      );
  },

  startDeal(players) {
    if (players.length < 2) {
      this.goWaiting();
      this.maybeStart();
      return;
    }
    const boot = this.roundBoot();
    this.pot = 0;
    this.acted = new Set();
    this.roundStakes = new Map();
    this.sideShow = null;
    this.current = null;
    // The game-status event carries each player's balance before the boot:
    // the client takes the boot off itself.
    const before = new Map(players.map((s) => [s, this.balance(s)]));
    for (const s of players) {
      s.inRound = true;
      s.packed = false;
      s.seen = false;
      s.status = 1;
      s.lastAmount = boot;
      s.blindCount = 0;
      s.staked = 0;
      s.timedOutThisRound = false;
    }
    for (const s of players) {
      this.debit(s, boot, true);
      this.pot += boot;
    }
    this.ctx.store.changed();
    this.status = 2;
    this.phase = 'dealing';
    this.phaseStarted = Date.now();
    this.log(`round ${this.roundNo}: variation ${this.variation}, ${players.length} players, boot ${boot}`);
    this.broadcastEach('ON_GAME_STATUS_CHANGE', (viewer) => {
      const body = this.gameStatusBody(viewer.id);
      for (const r of body.UserData) {
        const s = this.seats[r.SitIndex];
        if (s && before.has(s)) r.PlayerChips = before.get(s);
      }
      body.PlayerStatus = 1;
      body.BootAmount = boot;
      if (viewer.inRound && viewer.cards) body.PlayerCards = viewer.cards;
      return body;
    });
    const dealer = this.dealSeat() || { sitIndex: this.dealSit, id: '' };
    this.setTimer(this.ctx.opts.dealMs, () => this.advance(dealer, { seat: dealer, status: 1, amount: boot }));
  },

  // Hands the turn to the next player still in, or ends the round.
  advance(from, last) {
    const alive = this.playing();
    if (alive.length <= 1) {
      this.finishSolo();
      return;
    }
    const next = stakes.nextPlaying(this.seats, from.sitIndex);
    if (this.variation === V.FACE_OFF && this.acted.has(next.sitIndex)) {
      // Face Off: one betting round, then every hand still in is shown. No
      // turn follows to carry the last move to the others: it goes as a
      // status change (a time-out has been told already, a 1 is no move).
      if (last && last.seat && last.status !== 1 && last.status !== 10) this.statusChange(last.seat, last.status, last.amount, last.seat);
      this.showdown(alive, null);
      return;
    }
    this.startTurn(next, last);
  },

  startTurn(seat, last) {
    this.token++;
    this.phase = 'turn';
    this.current = seat;
    this.turnStarted = Date.now();
    this.sideShow = null;
    this.broadcast('ON_PLAYER_TURN_CHANGE', {
      CurrentPlayerSitIndex: seat.sitIndex,
      CurrentPlayerId: seat.id,
      LastPlayerStatus: last.status,
      LastPlayerAmount: last.amount,
      LastPlayerId: last.seat ? last.seat.id : '',
      PotAmount: this.pot,
      Stake: stakes.stakeFor(this.seats, seat),
    });
    const token = this.token;
    this.setTimer(this.ctx.opts.turnMs, () => {
      if (token === this.token && this.current === seat && this.phase === 'turn') this.timeOut(seat);
    });
    if (seat.isBot) this.ctx.bots.onTurn(this, seat, token);
  },

  timeOut(seat) {
    this.log(`${seat.id} timed out`);
    seat.packed = true;
    seat.status = 2;
    seat.lastAmount = 0;
    if (!seat.timedOutThisRound) {
      seat.timedOutThisRound = true;
      seat.timeoutRounds += 1;
    }
    this.acted.add(seat.sitIndex);
    this.statusChange(seat, 10, 0);
    this.advance(seat, { seat, status: 10, amount: 0 });
  },

  potLimitReached() {
    return this.pot >= POT_LIMIT_BOOTS * this.boot;
  },

  // A player's move. Returns null when accepted, else { code, message }.
  act(seat, status, amount) {
    if (status === 15) return this.tip(seat, amount);
    if (this.status !== 2 || !seat.playing) return { code: 409, message: 'You are not playing this round' };
    if (status === 4) return this.see(seat);
    if (this.phase !== 'turn' || this.current !== seat) return { code: 409, message: 'Please wait for your turn' };
    const stake = stakes.stakeFor(this.seats, seat);
    const alive = this.playing();
    const afford = (a) => a <= this.balance(seat);
    switch (status) {
      case 2: {
        seat.packed = true;
        seat.status = 2;
        seat.lastAmount = 0;
        this.accepted(seat);
        if (this.playing().length <= 1) {
          this.statusChange(seat, 2, 0, seat);
          this.finishSolo();
        } else this.advance(seat, { seat, status: 2, amount: 0 });
        return null;
      }
      case 3:
      case 5: {
        if (status === 3 && !seat.seen) return { code: 400, message: 'See your cards before a chaal' };
        if (status === 5 && seat.seen) return { code: 400, message: 'You have seen your cards: play chaal' };
        if (status === 5 && seat.blindCount >= stakes.MAX_BLINDS) return { code: 400, message: 'Four blinds at most: see your cards' };
        if (!stakes.allowedBet(stake, amount, seat.seen, this.boot)) return { code: 400, message: `Stake not allowed: ${stake} or its double` };
        if (!afford(amount)) return { code: 402, message: 'Low Chips!' };
        this.stake(seat, status, amount);
        if (status === 5) seat.blindCount += 1;
        this.accepted(seat);
        if (this.potLimitReached()) {
          this.statusChange(seat, status, amount, seat);
          this.showdown(this.playing(), null);
        } else this.advance(seat, { seat, status, amount });
        return null;
      }
      case 6: {
        if (alive.length !== 2) return { code: 400, message: 'A show needs exactly two players' };
        if (stake <= 0 || amount !== stake) return { code: 400, message: `A show costs ${stake}` };
        if (!afford(amount)) return { code: 402, message: 'Low Chips!' };
        this.stake(seat, 6, amount);
        this.accepted(seat);
        this.statusChange(seat, 6, amount, seat);
        this.showdown(alive, seat);
        return null;
      }
      case 7: {
        const target = stakes.prePlaying(this.seats, seat);
        if (!seat.seen) return { code: 400, message: 'See your cards before a side show' };
        if (alive.length < 3) return { code: 400, message: 'A side show needs three players or more' };
        if (!target || !target.seen) return { code: 400, message: 'The previous player has not seen his cards' };
        if (amount !== stake) return { code: 400, message: `A side show costs ${stake}` };
        if (!afford(amount)) return { code: 402, message: 'Low Chips!' };
        this.stake(seat, 3, amount);
        this.accepted(seat);
        // The requester's own client needs the echo too: it prepares the
        // comparison of the two hands from it.
        this.statusChange(seat, 7, amount);
        if (this.potLimitReached()) {
          this.showdown(this.playing(), null);
          return null;
        }
        this.askSideShow(seat, target);
        return null;
      }
      default:
        return { code: 400, message: 'Unknown move' };
    }
  },

  accepted(seat) {
    seat.timeoutRounds = 0;
    this.acted.add(seat.sitIndex);
  },

  stake(seat, storedStatus, amount) {
    this.debit(seat, amount, true);
    this.pot += amount;
    seat.status = storedStatus;
    seat.lastAmount = amount;
    this.ctx.store.changed();
  },

  see(seat) {
    if (seat.seen) return { code: 409, message: 'Cards already seen' };
    if (this.variation === V.CHATTI_BAAT && seat.blindCount < stakes.MAX_BLINDS) {
      return { code: 400, message: 'Chatti Baat: cards are seen after four blinds' };
    }
    seat.seen = true;
    this.statusChange(seat, 4, seat.lastAmount, seat);
    return null;
  },

  tip(seat, amount) {
    const min = this.currency ? cat.TIP_MINIMUM.gold : cat.TIP_MINIMUM.silver;
    if (!Number.isSafeInteger(amount) || amount < min) return { code: 400, message: `A tip is at least ${min}` };
    if (amount > this.balance(seat)) return { code: 402, message: 'Low Chips!' };
    this.debit(seat, amount, false);
    this.tips += amount;
    this.ctx.store.changed();
    this.broadcast('ON_PLAYER_STATUS_CHANGE', { PlayerUserId: seat.id, PlayerStatus: 15, PlayerLastAmount: amount, SitIndex: seat.sitIndex }, seat);
    return null;
  },
};
