'use strict';
// Running tables survive a restart, even a kill. Every write of the state
// document carries a picture of each live table (seats, bot chips, the round
// with its cards, pot, whose turn, side show, and every timer as the time it
// had left), taken in the same synchronous step as the balances and the
// ledger of the round's stakes, so the document on disk always holds one
// consistent moment: the chips in the pot are exactly the stakes the ledger
// names and that left the players' balances.
//
// At start the tables come back as they were and the round carries on from
// that moment. Nobody is connected then: a player logs in again, the login
// names his room, and the join gives him the snapshot of where the round is.
// The time the server was away is not charged to anyone: each timer runs for
// the time it had left, a person's turn or side-show answer gets at least the
// time to reconnect, and what comes between rounds (a deal that takes away
// whoever is not there, the sweep after a result) waits until every player is
// back or the time to reconnect has passed. A move that was answered but had
// not reached the disk is undone with the rest of that moment: the player
// sees it so in the snapshot and has the turn again.
//
// A table whose picture cannot be read back (or that names an account that
// is gone, or a family table whose hours ran out meanwhile) is not restored; its round's stakes go back to their players from
// the ledger, as they always did.

const { Table, Seat, RECONNECT_GRACE_MS } = require('./table');

const FORMAT = 1;
const BETWEEN_ROUNDS = new Set(['waiting', 'countdown', 'evaluating', 'result']);

function msLeft(due, now) {
  return due ? Math.max(0, due - now) : 0;
}

function sitOf(seat) {
  return seat ? seat.sitIndex : -1;
}

class TablePersistence {
  constructor(ctx) {
    this.ctx = ctx;
    this.frozen = null;
    this.held = new Map(); // table -> what it does next once its players are back
    ctx.store.beforeWrite = (state) => {
      state.tables = this.frozen || this.capture();
    };
  }

  // --------------------------------------------------------------- saving

  capture(now = Date.now()) {
    const list = [];
    for (const t of this.ctx.registry.tables.values()) {
      if (t.closed) continue;
      try {
        list.push(this.captureTable(t, now));
      } catch (e) {
        // Left out: its round's stakes go back from the ledger at the next start.
        this.ctx.log.error(`persist: table ${t.id} not saved: ${e.stack || e}`);
      }
    }
    return { format: FORMAT, savedAt: now, list };
  }

  captureTable(t, now) {
    const due = this.held.has(t) ? this.held.get(t).due : t.timerDue;
    return {
      id: t.id,
      type: t.type,
      boot: t.boot,
      currency: t.currency,
      family: Boolean(t.family),
      status: t.status,
      phase: t.phase,
      phaseAgo: now - t.phaseStarted,
      turnAgo: now - t.turnStarted,
      timerLeft: t.timer || this.held.has(t) ? msLeft(due, now) : null,
      variation: t.variation,
      joker: t.joker,
      pot: t.pot,
      dealSit: t.dealSit,
      current: sitOf(t.current),
      sideShow: t.sideShow ? { requester: sitOf(t.sideShow.requester), target: sitOf(t.sideShow.target) } : null,
      acted: [...t.acted],
      roundNo: t.roundNo,
      dealerId: t.dealerId,
      dealerAgo: now - t.dealerChangedAt,
      tips: t.tips,
      roundStakes: [...t.roundStakes],
      closing: t.closing,
      reservations: [...t.reservations].map(([uid, until]) => [uid, until - now]),
      seats: t.occupied().map((s) => ({
        sit: s.sitIndex,
        id: s.id,
        bot: s.isBot ? { ...s.player.bot } : null,
        joinedAt: s.joinedAt,
        joiningAmount: s.joiningAmount,
        roundTotal: s.roundTotal,
        roundWin: s.roundWin,
        giftId: s.giftId,
        timeoutRounds: s.timeoutRounds,
        timedOutThisRound: s.timedOutThisRound,
        leaving: s.leaving,
        inRound: s.inRound,
        packed: s.packed,
        seen: s.seen,
        status: s.status,
        lastAmount: s.lastAmount,
        blindCount: s.blindCount,
        cards: s.cards,
        hand: s.hand,
        staked: s.staked,
      })),
    };
  }

  // The server is stopping: the tables are kept as they are now, before
  // closing them takes them out of the registry.
  freeze() {
    this.frozen = this.capture();
  }

  // ------------------------------------------------------------ restoring

  // Rebuilds the saved tables; returns the ids of those restored.
  restore() {
    const saved = this.ctx.store.state.tables;
    const restored = new Set();
    if (!saved || saved.format !== FORMAT || !Array.isArray(saved.list)) return restored;
    const now = Date.now();
    for (const rec of saved.list) {
      try {
        const t = this.build(rec, now);
        this.ctx.registry.tables.set(t.id, t);
        for (const s of t.humans()) this.ctx.registry.seated(s.id, t);
        this.resume(t, rec);
        restored.add(t.id);
        this.ctx.log.info(`table ${t.id}: restored in ${t.phase} (status ${t.status}, pot ${t.pot}, ${t.occupied().length} seated)`);
      } catch (e) {
        this.ctx.log.error(`persist: table ${rec && rec.id} not restored: ${e.message}`);
        const t = rec && this.ctx.registry.tables.get(rec.id);
        if (t) this.ctx.registry.dropTable(t);
      }
    }
    delete this.ctx.store.state.tables;
    return restored;
  }

  build(rec, now) {
    const ctx = this.ctx;
    if (!rec || typeof rec.id !== 'string' || ctx.registry.tables.has(rec.id)) throw new Error('no usable id');
    let family = null;
    if (rec.family) {
      family = ctx.family.get(rec.id);
      if (!family) throw new Error('its family table is gone');
      // Its hours ran out while the server was away: the round is called off.
      if (ctx.family.expired(family)) throw new Error('its family table has expired');
    }
    const t = new Table(ctx, { id: rec.id, type: rec.type, boot: rec.boot, currency: rec.currency, family });
    for (const r of rec.seats) {
      let player;
      if (r.bot) {
        player = { id: r.id, isBot: true, bot: { ...r.bot } };
        const n = Number(r.id);
        if (Number.isSafeInteger(n) && n >= ctx.bots.nextId) ctx.bots.nextId = n + 1;
      } else {
        const account = ctx.accounts.get(r.id);
        if (!account) throw new Error(`account ${r.id} is gone`);
        player = { id: r.id, isBot: false, account };
      }
      if (!Number.isInteger(r.sit) || r.sit < 0 || r.sit >= t.seats.length || t.seats[r.sit]) throw new Error(`bad seat ${r.sit}`);
      const s = new Seat(r.sit, player);
      for (const k of ['joinedAt', 'joiningAmount', 'roundTotal', 'roundWin', 'giftId', 'timeoutRounds', 'timedOutThisRound', 'leaving', 'inRound', 'packed', 'seen', 'status', 'lastAmount', 'blindCount', 'cards', 'hand', 'staked']) {
        if (k in r) s[k] = r[k];
      }
      t.seats[r.sit] = s;
    }
    const at = (sit) => (Number.isInteger(sit) && sit >= 0 ? t.seats[sit] : null);
    t.status = rec.status;
    t.phase = rec.phase;
    t.phaseStarted = now - rec.phaseAgo;
    t.turnStarted = now - rec.turnAgo;
    t.variation = rec.variation;
    t.joker = rec.joker;
    t.pot = rec.pot;
    t.dealSit = rec.dealSit;
    t.current = at(rec.current);
    t.sideShow = rec.sideShow ? { requester: at(rec.sideShow.requester), target: at(rec.sideShow.target) } : null;
    t.acted = new Set(rec.acted);
    t.roundNo = rec.roundNo;
    t.dealerId = rec.dealerId;
    t.dealerChangedAt = now - rec.dealerAgo;
    t.tips = rec.tips;
    t.roundStakes = new Map(rec.roundStakes);
    t.closing = rec.closing;
    for (const [uid, left] of rec.reservations) if (left > 0) t.reservations.set(uid, now + left);
    if (t.phase === 'turn' && !(t.current && t.current.playing)) throw new Error('the turn is nobody\'s');
    if ((t.phase === 'sideshow' || t.phase === 'sideshow-result') && !(t.sideShow && t.sideShow.requester && t.sideShow.target)) {
      throw new Error('the side show lost a player');
    }
    return t;
  }

  // Sets the table going again from the moment it was saved.
  resume(t, rec) {
    const opts = this.ctx.opts;
    const left = rec.timerLeft === null ? 0 : rec.timerLeft;
    // A person gets at least the time to reconnect, within the length of the step.
    const forPerson = (seat, full) => (seat && seat.isBot ? left : Math.min(full, Math.max(left, RECONNECT_GRACE_MS)));
    // Every person is away: a dropped connection keeps the seat as always.
    for (const s of t.humans()) t.disconnected(s);
    t.token++;
    switch (t.phase) {
      case 'dealing': {
        const dealer = t.dealSeat() || { sitIndex: t.dealSit, id: '' };
        const boot = t.roundBoot();
        t.setTimer(left, () => t.advance(dealer, { seat: dealer, status: 1, amount: boot }));
        break;
      }
      case 'turn': {
        const seat = t.current;
        const ms = forPerson(seat, opts.turnMs);
        t.turnStarted = Date.now() - (opts.turnMs - ms);
        const token = t.token;
        t.setTimer(ms, () => {
          if (token === t.token && t.current === seat && t.phase === 'turn') t.timeOut(seat);
        });
        if (seat.isBot) this.ctx.bots.onTurn(t, seat, token);
        break;
      }
      case 'sideshow': {
        const { requester, target } = t.sideShow;
        const ms = forPerson(target, Math.max(1000, opts.turnMs - 4000));
        const token = t.token;
        t.setTimer(ms, () => {
          if (token !== t.token || t.phase !== 'sideshow') return;
          t.sideShow = null;
          t.statusChange(requester, 11, requester.lastAmount);
          t.advance(requester, { seat: requester, status: 1, amount: 0 });
        });
        if (target.isBot) this.ctx.bots.onSideShow(t, target, requester, token);
        break;
      }
      case 'sideshow-result': {
        // The answer was yes: the comparison is played again, with the same cards.
        const { requester, target } = t.sideShow;
        t.phase = 'sideshow';
        t.answerSideShow(target, true, requester.id);
        break;
      }
      case 'showing': {
        const players = t.playing();
        const asker = players.length === 2 ? players.find((s) => s.status === 6) || null : null;
        t.showdown(players, asker);
        break;
      }
      case 'choosing': {
        const dealer = t.dealSeat();
        if (!dealer) {
          t.chooseVariation(t.randomVariation());
          break;
        }
        const ms = forPerson(dealer, opts.chooseMs);
        t.phaseStarted = Date.now() - (opts.chooseMs - ms);
        t.setTimer(ms, () => {
          if (t.phase === 'choosing') t.chooseVariation(t.randomVariation());
        });
        if (dealer.isBot) this.ctx.bots.chooseVariation(t, dealer);
        break;
      }
      default:
        this.resumeBetweenRounds(t, left);
    }
    t.planBots();
  }

  resumeBetweenRounds(t, left) {
    if (!BETWEEN_ROUNDS.has(t.phase)) throw new Error(`unknown phase ${t.phase}`);
    let next;
    if (t.phase === 'result') next = () => t.afterRound();
    else if (t.phase === 'waiting') next = () => t.maybeStart();
    else {
      // A deal that was being valued took no stakes yet: it is dealt again.
      if (t.phase === 'evaluating') {
        t.status = 1;
        t.phase = 'countdown';
        t.phaseStarted = Date.now();
      }
      next = () => t.beginRound();
    }
    const now = Date.now();
    const h = { phase: t.phase, next, due: now + left, until: now + Math.max(left, RECONNECT_GRACE_MS) };
    this.held.set(t, h);
    t.setTimer(left, () => this.release(t, h));
  }

  // What comes between rounds runs once its time is up and every person is
  // back, or once the time to reconnect has passed.
  release(t, h) {
    if (this.held.get(t) !== h) return;
    if (t.closed || t.phase !== h.phase) {
      this.held.delete(t);
      return;
    }
    const now = Date.now();
    if (now < h.due) return;
    const everyone = t.humans().every((s) => s.connected);
    if (!everyone && now < h.until) {
      t.setTimer(h.until - now, () => this.release(t, h));
      return;
    }
    this.held.delete(t);
    t.clearTimer();
    h.next();
  }

  // A player of a restored table is back; the join's answer goes out first.
  reconnected(t) {
    const h = this.held.get(t);
    if (h) setImmediate(t.guard(() => this.release(t, h)));
  }
}

module.exports = { TablePersistence };
