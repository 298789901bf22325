'use strict';
// One table of five seats and its round engine. The server is the authority:
// it deals, takes the boot, runs the turns with their time-outs, checks every
// stake against the same stake rules the client offers, runs side shows and
// shows, settles through the rules tool and pays out.
//
// Game status as the clients see it: 0 waiting, 1 countdown (and the pause
// after a result), 3 the dealer chooses the variation, 2 round under way.
//
// A seat's `status` is kept exactly as every client stores it for that seat
// (a side-show request is stored as 3, "card seen" leaves it unchanged, a
// time-out is stored as 2), because the next player's stake is computed from
// it on both sides.

const stakes = require('./stakes');
const { SEATS, NO_CARD, RECONNECT_GRACE_MS, VARIATION_ROOMS, PUBLIC_ROOMS, FAMILY_ROOMS, V, POT_LIMIT_BOOTS } = require('./table/constants');

class Seat {
  constructor(sitIndex, player) {
    this.sitIndex = sitIndex;
    this.player = player; // { id, isBot, account } or { id, isBot, bot }
    this.socket = null;
    this.joinedAt = Date.now();
    this.joiningAmount = 0;
    this.roundTotal = 0;
    this.roundWin = 0;
    this.giftId = null;
    this.timeoutRounds = 0;
    this.timedOutThisRound = false;
    this.leaving = null; // a reason to take the seat away at the end of the round
    this.resetRound();
  }

  get id() {
    return this.player.id;
  }

  get isBot() {
    return this.player.isBot;
  }

  get connected() {
    return this.isBot || Boolean(this.socket && this.socket.connected);
  }

  resetRound() {
    this.inRound = false;
    this.packed = false;
    this.seen = false;
    this.status = 0;
    this.lastAmount = 0;
    this.blindCount = 0;
    this.cards = null;
    this.hand = null;
    this.staked = 0;
  }

  get playing() {
    return this.inRound && !this.packed;
  }
}

class Table {
  constructor(ctx, { id, type, boot, currency, family = null }) {
    this.ctx = ctx;
    this.id = id;
    this.type = type;
    this.boot = boot;
    this.currency = currency ? 1 : 0;
    this.family = family;
    this.isVariationRoom = VARIATION_ROOMS.has(type);
    this.isPublic = PUBLIC_ROOMS.has(type);
    this.isFamily = FAMILY_ROOMS.has(type);
    this.rng = ctx.rng.fork();
    this.seats = new Array(SEATS).fill(null);
    this.reservations = new Map(); // user id -> expiry time
    this.status = 0;
    this.phase = 'waiting';
    this.phaseStarted = Date.now();
    this.timer = null;
    this.timerDue = 0;
    this.botFillTimer = null;
    this.variation = 0;
    this.joker = NO_CARD;
    this.pot = 0;
    this.dealSit = -1;
    this.current = null;
    this.turnStarted = 0;
    this.sideShow = null;
    this.acted = new Set();
    this.roundNo = 0;
    this.token = 0; // changes whenever a pending step must not run any more
    this.dealerId = 0;
    this.dealerChangedAt = Date.now();
    this.tips = 0;
    this.voice = new Set();
    this.roundStakes = new Map(); // human user id -> chips staked this round, seated or not
    this.closed = false;
    this.closing = null; // a message: everyone goes to the lobby after this round
  }

  // ---------------------------------------------------------------- helpers

  log(msg) {
    this.ctx.log.info(`table ${this.id}: ${msg}`);
  }

  guard(fn) {
    return (...args) => {
      try {
        return fn(...args);
      } catch (e) {
        this.ctx.log.error(`table ${this.id}: ${e.stack || e}`);
        return undefined;
      }
    };
  }

  // Every step of the table sets a timer: the state goes to the disk with it.
  setTimer(ms, fn) {
    this.clearTimer();
    this.timer = setTimeout(this.guard(fn), Math.max(0, ms));
    this.timerDue = Date.now() + Math.max(0, ms);
    this.ctx.store.changed();
  }

  clearTimer() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.timerDue = 0;
  }

  occupied() {
    return this.seats.filter(Boolean);
  }

  humans() {
    return this.occupied().filter((s) => !s.isBot);
  }

  bots() {
    return this.occupied().filter((s) => s.isBot);
  }

  seatOf(userId) {
    return this.seats.find((s) => s && s.id === userId) || null;
  }

  playing() {
    return this.seats.filter((s) => s && s.playing);
  }

  freeSeats() {
    this.pruneReservations();
    return SEATS - this.occupied().length - this.reservations.size;
  }

  pruneReservations() {
    const now = Date.now();
    for (const [uid, until] of this.reservations) if (until < now || this.seatOf(uid)) this.reservations.delete(uid);
  }

  reserve(userId, ms = 15000) {
    this.reservations.set(userId, Date.now() + ms);
  }

  roomFields() {
    return { RoomId: this.id, CurrencyType: this.currency, RoomType: this.type, VariationType: this.variation };
  }

  roundBoot() {
    return this.variation === V.FOUR_X_BOOT ? 4 * this.boot : this.boot;
  }

  balance(seat) {
    if (seat.isBot) return seat.player.bot.chips;
    return this.ctx.accounts.balance(seat.player.account, this.currency);
  }

  // Takes chips from a player; stakes of a running round are also written to
  // the ledger so that a restart can hand them back.
  debit(seat, amount, stake) {
    if (seat.isBot) seat.player.bot.chips -= amount;
    else {
      this.ctx.accounts.adjust(seat.player.account, this.currency, -amount);
      if (stake) {
        const rounds = this.ctx.store.state.openRounds;
        const r = rounds[this.id] || (rounds[this.id] = { currency: this.currency, stakes: {} });
        r.stakes[seat.id] = (r.stakes[seat.id] || 0) + amount;
        this.roundStakes.set(seat.id, (this.roundStakes.get(seat.id) || 0) + amount);
      }
    }
    if (stake) seat.staked += amount;
    // What is not staked goes to the house (gifts, tips, dealers).
    else {
      this.houseTake = (this.houseTake || 0) + amount;
      if (this.ctx.house) this.ctx.house[this.currency] += amount;
    }
  }

  credit(seat, amount) {
    if (seat.isBot) seat.player.bot.chips += amount;
    else this.ctx.accounts.adjust(seat.player.account, this.currency, amount);
  }

  closeLedger() {
    delete this.ctx.store.state.openRounds[this.id];
    this.ctx.store.changed();
  }

  profileOf(seat) {
    if (seat.isBot) {
      const b = seat.player.bot;
      return { name: b.name, gender: b.gender, avatar: b.avatar, type: 1, image: '', social: '' };
    }
    const a = seat.player.account;
    return { name: a.Name, gender: a.Gender, avatar: a.AvatarIndex, type: a.ProfileType, image: this.ctx.pictureUrl(a), social: a.FacebookId };
  }

  // The table player record; `viewer` is the user id the record goes to.
  record(seat, viewer) {
    const p = this.profileOf(seat);
    let status = seat.inRound ? seat.status : 0;
    // A player who has looked at his cards but not bet since is shown to
    // himself as seen (status 3), so a rejoining client plays as seen.
    if (viewer === seat.id && seat.playing && seat.seen && (status === 1 || status === 5)) status = 3;
    const r = {
      UserId: seat.id,
      SitIndex: seat.sitIndex,
      PlayerName: p.name,
      PlayerChips: this.balance(seat),
      BlindCount: seat.inRound ? seat.blindCount : 0,
      RoundTotal: seat.roundTotal,
      RoundWin: seat.roundWin,
      JoiningAmount: seat.joiningAmount,
      SocketId: seat.socket ? seat.socket.id : '',
      PlayerGender: p.gender,
      PlayerAvatarIndex: p.avatar,
      ProfileType: p.type,
      ProfileImage: p.image,
      FacebookId: p.social,
      PlayerStatus: status,
      PlayerLastAmount: seat.inRound ? seat.lastAmount : 0,
      IsBot: seat.isBot ? 1 : 0,
    };
    if (seat.giftId !== null) r.GiftId = seat.giftId;
    if (viewer === seat.id && seat.inRound && seat.cards) r.Cards = seat.cards;
    return r;
  }

  userData(viewer) {
    return this.occupied().map((s) => this.record(s, viewer));
  }

  phaseSeconds() {
    const since = this.phase === 'turn' || this.phase === 'sideshow' ? this.turnStarted : this.phaseStarted;
    return Math.max(0, (Date.now() - since) / 1000);
  }

  dealSeat() {
    return this.dealSit >= 0 ? this.seats[this.dealSit] : null;
  }

  snapshot(viewer) {
    const deal = this.dealSeat();
    let currentSit = this.current ? this.current.sitIndex : this.dealSit >= 0 ? this.dealSit : 0;
    if (!this.current && this.status === 2 && deal) {
      const first = stakes.nextPlaying(this.seats, deal.sitIndex);
      if (first) currentSit = first.sitIndex;
    }
    const snap = {
      RoomId: this.id,
      RoomType: this.type,
      BootAmount: this.boot,
      CurrencyType: this.currency,
      VariationType: this.variation,
      GameStatus: this.status,
      PotAmount: this.pot,
      CurrentPlayerSitIndex: currentSit,
      CurrentPlayerId: this.current ? this.current.id : '',
      TotalPlayer: this.occupied().length,
      Tips: this.tips,
      LastDealerChangeTime: Math.floor((Date.now() - this.dealerChangedAt) / 1000),
      PlayerTurnTime: this.ctx.opts.turnMs,
      Timer: Number(this.phaseSeconds().toFixed(2)),
      UserData: this.userData(viewer),
      Joker: this.joker,
      DealerId: this.dealerId,
      DealSitIndex: Math.max(0, this.dealSit),
      DealUserId: deal ? deal.id : '',
      MaxChaal: 128 * this.boot,
      PotLimit: POT_LIMIT_BOOTS * this.boot,
    };
    if (this.family) snap.FamilyTabelDetail = this.ctx.family.detail(this.family, this);
    return snap;
  }

  // ---------------------------------------------------------------- sending

  sendTo(seat, event, body) {
    if (seat && !seat.isBot && seat.socket && seat.socket.connected) {
      seat.socket.emit(event, this.ctx.envelope.wrap(body));
    }
  }

  // What the players are told changed the table: it goes to the disk too.
  broadcast(event, body, except = null) {
    this.ctx.store.changed();
    const wrapped = this.ctx.envelope.wrap({ ...this.roomFields(), ...body });
    for (const s of this.humans()) {
      if (s !== except && s.socket && s.socket.connected) s.socket.emit(event, wrapped);
    }
  }

  // Bodies that differ per player (own cards): built once per recipient.
  broadcastEach(event, build) {
    this.ctx.store.changed();
    for (const s of this.humans()) {
      if (s.socket && s.socket.connected) s.socket.emit(event, this.ctx.envelope.wrap({ ...this.roomFields(), ...build(s) }));
    }
  }

  statusChange(seat, status, amount, except = null) {
    this.broadcast('ON_PLAYER_STATUS_CHANGE', { PlayerUserId: seat.id, PlayerStatus: status, PlayerLastAmount: amount, SitIndex: seat.sitIndex }, except);
  }

  gameStatusBody(viewer) {
    const deal = this.dealSeat();
    return {
      GameStatus: this.status,
      UserData: this.userData(viewer),
      DealUserId: deal ? deal.id : '',
      DealSitIndex: Math.max(0, this.dealSit),
      Joker: this.joker,
      PotAmount: this.pot,
      BootAmount: this.roundBoot(),
      PlayerTurnTime: this.ctx.opts.turnMs,
      Timer: 0,
    };
  }

  announceStatus() {
    this.broadcastEach('ON_GAME_STATUS_CHANGE', (s) => this.gameStatusBody(s.id));
  }

  pushChips(seat) {
    if (seat.isBot) return;
    this.ctx.pushChips(seat.id);
  }

  // ---------------------------------------------------------------- seating

  // Seats a player (human or bot); returns the seat, or null when full.
  addPlayer(player, socket = null) {
    this.pruneReservations();
    this.reservations.delete(player.id);
    const free = [];
    for (let i = 0; i < SEATS; i++) if (!this.seats[i]) free.push(i);
    if (free.length === 0) return null;
    const seat = new Seat(free[0], player);
    seat.socket = socket;
    seat.joiningAmount = this.balance(seat);
    this.seats[seat.sitIndex] = seat;
    this.broadcast('ON_PLAYER_JOIN_TABLE', this.record(seat, null), seat);
    this.log(`${seat.isBot ? 'bot' : 'player'} ${seat.id} sits at ${seat.sitIndex}`);
    this.afterSeatingChange();
    return seat;
  }

  // Runs after the current message is answered, so a joining player gets his
  // snapshot before the table moves on.
  afterSeatingChange() {
    setImmediate(
      this.guard(() => {
        if (this.closed) return;
        if (this.phase === 'waiting') this.maybeStart();
        this.planBots();
      }),
    );
  }

  // Takes a seat away now. A player still in the round packs first.
  removeSeat(seat, why = 'left') {
    if (this.seats[seat.sitIndex] !== seat) return;
    this.log(`${seat.id} leaves seat ${seat.sitIndex} (${why})`);
    if (seat.dropTimer) clearTimeout(seat.dropTimer);
    seat.dropTimer = null;
    const wasPlaying = seat.playing && this.status === 2;
    if (wasPlaying) {
      seat.packed = true;
      seat.status = 2;
      seat.lastAmount = 0;
    }
    this.seats[seat.sitIndex] = null;
    this.voice.delete(seat.id);
    this.broadcast('ON_PLAYER_LEAVE_TABLE', { UserId: seat.id, SitIndex: seat.sitIndex });
    if (!seat.isBot) this.ctx.registry.unseated(seat.id, this);
    if (wasPlaying) this.afterExit(seat);
    else if (this.phase === 'choosing' && this.dealSit === seat.sitIndex) this.chooseVariation(this.randomVariation());
    this.planBots();
    this.maybeClose();
  }

  // The round goes on without a player who packed by leaving.
  afterExit(seat) {
    const live = ['turn', 'dealing', 'sideshow', 'sideshow-result'].includes(this.phase);
    if (!live) return; // a show already under way settles among those still seated
    if (this.playing().length <= 1) {
      this.finishSolo();
      return;
    }
    if (this.phase === 'sideshow' && this.sideShow && (this.sideShow.requester === seat || this.sideShow.target === seat)) {
      const requester = this.sideShow.requester;
      this.sideShow = null;
      this.advance(requester, { seat: requester, status: 1, amount: 0 });
      return;
    }
    if (this.phase === 'turn' && this.current === seat) this.advance(seat, { seat, status: 2, amount: 0 });
  }

  // A human's connection dropped: the seat is kept for the round; turns time out.
  // Between rounds the seat is kept a little while for a quick reconnection;
  // a round never waits for it (the sweep before a deal removes it).
  disconnected(seat) {
    seat.socket = null;
    this.voice.delete(seat.id);
    if (seat.dropTimer) clearTimeout(seat.dropTimer);
    seat.dropTimer = setTimeout(
      this.guard(() => {
        seat.dropTimer = null;
        if (this.seats[seat.sitIndex] !== seat || seat.connected) return;
        if (this.status === 2 || this.phase === 'choosing' || this.phase === 'evaluating' || this.phase === 'showing' || this.phase === 'result') return;
        this.removeSeat(seat, 'disconnected');
      }),
      RECONNECT_GRACE_MS,
    );
  }

  // The same user came back on a new connection.
  reconnected(seat, socket) {
    seat.socket = socket;
    if (seat.dropTimer) clearTimeout(seat.dropTimer);
    seat.dropTimer = null;
    if (this.ctx.persist) this.ctx.persist.reconnected(this);
  }

  maybeClose() {
    if (this.humans().length > 0 || this.closed) return;
    if (this.status === 2 || this.phase === 'showing' || this.phase === 'result') return; // finish the round with the bots first
    for (const b of this.bots()) this.seats[b.sitIndex] = null;
    this.close();
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    this.token++;
    this.clearTimer();
    if (this.botFillTimer) clearTimeout(this.botFillTimer);
    this.botFillTimer = null;
    this.ctx.registry.dropTable(this);
    this.log('closed');
  }

  // ---------------------------------------------------------------- bots

  planBots() {
    if (this.closed || !this.ctx.opts.bots || !this.isPublic) return;
    const humans = this.humans().length;
    if (humans !== 1 || this.occupied().length >= 4) {
      if (this.botFillTimer) clearTimeout(this.botFillTimer);
      this.botFillTimer = null;
      return;
    }
    if (this.botFillTimer) return;
    this.botFillTimer = setTimeout(
      this.guard(() => {
        this.botFillTimer = null;
        if (this.closed || this.humans().length !== 1) return;
        // Leave one seat free so that a friend can still join.
        while (this.occupied().length < 4 && this.freeSeats() > 1) this.addBot(true);
      }),
      this.ctx.opts.botDelayMs,
    );
  }

  addBot(auto) {
    const player = this.ctx.bots.newPlayer(this, auto);
    return this.addPlayer(player, null);
  }

  randomVariation() {
    return this.rng.range(1, 13);
  }
}

// The round, the side show and the results live in files of their own; their
// methods are the table's.
Object.assign(Table.prototype, require('./table/round'), require('./table/sideshow'), require('./table/results'));

module.exports = { Table, Seat, SEATS, RECONNECT_GRACE_MS, V, NO_CARD, POT_LIMIT_BOOTS, VARIATION_ROOMS, PUBLIC_ROOMS, FAMILY_ROOMS };
