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

const { shuffledDeck } = require('./random');
const stakes = require('./stakes');
const cat = require('./catalogue');

const SEATS = 5;
const POT_LIMIT_BOOTS = 1024;
const NO_CARD = { Type: 0, Value: 0 };
const MAX_TIMEOUT_ROUNDS = 2;
const RECONNECT_GRACE_MS = 10000;

const VARIATION_ROOMS = new Set([1, 3, 5, 7]);
const PUBLIC_ROOMS = new Set([0, 1, 4, 5]);
const FAMILY_ROOMS = new Set([6, 7]);

const V = { SIMPLE: 0, JOKER: 2, FACE_OFF: 4, FOUR_X_BOOT: 7, COLOR_JOKER: 10, CHATTI_BAAT: 13 };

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

  // ---------------------------------------------------------------- round flow

  maybeStart() {
    if (this.closed || this.phase !== 'waiting') return;
    if (this.occupied().length >= 2) this.startCountdown();
  }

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
  }

  startCountdown() {
    this.status = 1;
    this.phase = 'countdown';
    this.phaseStarted = Date.now();
    this.pot = 0;
    this.current = null;
    this.joker = NO_CARD;
    this.announceStatus();
    this.setTimer(this.ctx.opts.countdownMs, () => this.beginRound());
  }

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
  }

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
  }

  // The dealing player's choice (or the server's, when the time runs out).
  chooseVariation(code) {
    if (this.phase !== 'choosing') return false;
    this.clearTimer();
    this.variation = code;
    this.deal();
    return true;
  }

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
  }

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
  }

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
  }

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
  }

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
  }

  potLimitReached() {
    return this.pot >= POT_LIMIT_BOOTS * this.boot;
  }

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
  }

  accepted(seat) {
    seat.timeoutRounds = 0;
    this.acted.add(seat.sitIndex);
  }

  stake(seat, storedStatus, amount) {
    this.debit(seat, amount, true);
    this.pot += amount;
    seat.status = storedStatus;
    seat.lastAmount = amount;
    this.ctx.store.changed();
  }

  see(seat) {
    if (seat.seen) return { code: 409, message: 'Cards already seen' };
    if (this.variation === V.CHATTI_BAAT && seat.blindCount < stakes.MAX_BLINDS) {
      return { code: 400, message: 'Chatti Baat: cards are seen after four blinds' };
    }
    seat.seen = true;
    this.statusChange(seat, 4, seat.lastAmount, seat);
    return null;
  }

  tip(seat, amount) {
    const min = this.currency ? cat.TIP_MINIMUM.gold : cat.TIP_MINIMUM.silver;
    if (!Number.isSafeInteger(amount) || amount < min) return { code: 400, message: `A tip is at least ${min}` };
    if (amount > this.balance(seat)) return { code: 402, message: 'Low Chips!' };
    this.debit(seat, amount, false);
    this.tips += amount;
    this.ctx.store.changed();
    this.broadcast('ON_PLAYER_STATUS_CHANGE', { PlayerUserId: seat.id, PlayerStatus: 15, PlayerLastAmount: amount, SitIndex: seat.sitIndex }, seat);
    return null;
  }

  // ---------------------------------------------------------------- side show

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
  }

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
  }

  // ---------------------------------------------------------------- results

  handDetail(seat) {
    const h = seat.hand;
    return { point: h.point, handType: h.handType, description: h.description, luck: h.luck, handTypeName: h.handTypeName };
  }

  showEntry(seat) {
    return { UserId: seat.id, SitIndex: seat.sitIndex, Result: { baseCard: seat.cards, cards: seat.cards, handDetail: this.handDetail(seat) } };
  }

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
  }

  finishSolo() {
    const alive = this.playing();
    if (alive.length === 0) {
      // Nobody left to pay: the stakes go back (everyone left at once).
      this.refundRound();
      return;
    }
    this.settle(alive, null);
  }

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
  }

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
  }

  endRound() {
    this.status = 1;
    this.phase = 'result';
    this.phaseStarted = Date.now();
    this.current = null;
    this.sideShow = null;
    this.setTimer(this.ctx.opts.resultMs, () => this.afterRound());
  }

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
  }

  // Family table past its time: the round in play finishes first.
  expire(message) {
    this.closing = message;
    if (this.status !== 2 && this.phase !== 'showing' && this.phase !== 'result') {
      this.token++;
      this.clearTimer();
      this.sweepSeats(this.boot);
      this.close();
    }
  }
}

module.exports = { Table, Seat, SEATS, RECONNECT_GRACE_MS, V, NO_CARD, POT_LIMIT_BOOTS, VARIATION_ROOMS, PUBLIC_ROOMS, FAMILY_ROOMS };
