'use strict';
// Computer players. A bot sits like anyone else and plays through the same
// checked moves as a person; it only knows its own cards. It looks at them
// after a blind or two, bets by the strength of its hand (the rules tool's
// luck value), sometimes bluffs, asks for side shows with middling hands and
// shows when two are left and it likes its cards.

const stakes = require('./stakes');

const NAMES = [
  ['Aarav', 1], ['Vivaan', 1], ['Aditya', 1], ['Arjun', 1], ['Kabir', 1], ['Rohan', 1], ['Ishaan', 1], ['Karan', 1],
  ['Diya', 0], ['Ananya', 0], ['Saanvi', 0], ['Meera', 0], ['Priya', 0], ['Kavya', 0], ['Riya', 0], ['Nisha', 0],
];

class Bots {
  constructor(ctx) {
    this.ctx = ctx;
    this.rng = ctx.rng.fork();
    this.nextId = 900000001;
  }

  newPlayer(table, auto) {
    const [name, gender] = this.rng.pick(NAMES);
    const used = new Set(table.occupied().map((s) => table.profileOf(s).name));
    const finalName = used.has(name) ? `${name} ${this.rng.range(2, 99)}` : name;
    const chips = table.boot * this.rng.range(200, 1500);
    return {
      id: String(this.nextId++),
      isBot: true,
      bot: { name: finalName, gender, avatar: this.rng.range(0, 4), chips, auto, bluff: this.rng.next() * 0.3 },
    };
  }

  think() {
    const base = this.ctx.opts.botThinkMs;
    const cap = Math.floor(this.ctx.opts.turnMs * 0.5);
    return Math.min(cap, this.rng.range(Math.floor(base * 0.5), Math.floor(base * 1.5)));
  }

  later(table, token, fn) {
    setTimeout(
      table.guard(() => {
        if (table.closed || table.token !== token) return;
        fn();
      }),
      this.think(),
    );
  }

  strength(seat) {
    return seat.hand ? Number(seat.hand.luck) : 0.5;
  }

  onTurn(table, seat, token) {
    this.later(table, token, () => {
      if (table.current !== seat || table.phase !== 'turn') return;
      this.play(table, seat);
    });
  }

  play(table, seat) {
    const rng = this.rng;
    const s = this.strength(seat);
    // Look at the cards: more likely after each blind, always after four.
    if (!seat.seen) {
      const mustSee = seat.blindCount >= stakes.MAX_BLINDS;
      const wantSee = rng.chance(0.25 + 0.2 * seat.blindCount);
      if (mustSee || (wantSee && table.variation !== 13)) table.act(seat, 4, 0);
    }
    const stake = stakes.stakeFor(table.seats, seat);
    const chips = table.balance(seat);
    const alive = table.playing().length;
    const limit = (seat.seen ? 128 : 64) * table.boot;
    const risk = stake / Math.max(1, chips);
    const tryMove = (status, amount) => table.act(seat, status, amount) === null;

    if (!seat.seen) {
      if (stake > chips) return tryMove(2, 0);
      const raise = stake < limit && 2 * stake <= chips && rng.chance(0.1);
      if (alive === 2 && seat.blindCount >= 3 && rng.chance(0.3) && tryMove(6, stake)) return true;
      return tryMove(5, raise ? 2 * stake : stake) || tryMove(2, 0);
    }
    const bluffing = rng.chance(seat.player.bot.bluff);
    if (stake > chips || (s < 0.25 && !bluffing && rng.chance(0.75)) || (risk > 0.2 && s < 0.6)) return tryMove(2, 0);
    if (alive === 2 && (s > 0.55 || stake >= 32 * table.boot) && rng.chance(0.6)) {
      if (tryMove(6, stake)) return true;
    }
    if (alive > 2 && s > 0.3 && s < 0.6 && rng.chance(0.3)) {
      const pre = stakes.prePlaying(table.seats, seat);
      if (pre && pre.seen && tryMove(7, stake)) return true;
    }
    const raise = stake < limit && 2 * stake <= chips && (s > 0.8 || bluffing) && rng.chance(0.5);
    return tryMove(3, raise ? 2 * stake : stake) || tryMove(2, 0);
  }

  onSideShow(table, seat, requester, token) {
    this.later(table, token, () => {
      const s = this.strength(seat);
      table.answerSideShow(seat, s > 0.5 || this.rng.chance(0.25), requester.id);
    });
  }

  chooseVariation(table, seat) {
    const token = table.token;
    this.later(table, token, () => {
      if (table.phase === 'choosing' && table.dealSeat() === seat) table.chooseVariation(this.rng.range(0, 13));
    });
  }
}

module.exports = { Bots };
