'use strict';
// The game socket: every event of the client's catalogue, from the server's
// side. Each body is unwrapped from the `Data` envelope and checked field by
// field; the sender is always the user this connection logged in as, never
// the `UserId` a body claims. A refused request gets a status and a message
// when it has an acknowledgement, and is otherwise ignored (logged).

const { Server } = require('socket.io');

const cat = require('./catalogue');
const v = require('./validate');
const { SEATS } = require('./table');

const EVENT_RATE = 40; // events per second per connection, on average
const EVENT_BURST = 120;
const CHAT_WINDOW_MS = 5000;
const CHAT_PER_WINDOW = 6;
// Ten seconds of speech: 8 kHz, 16-bit mono, in Base64.
const VOICE_SECONDS = 10;
const MAX_VOICE = Math.ceil((VOICE_SECONDS * 8000 * 2) / 3) * 4;

function sr(StatusCode, Message, Content) {
  const r = { StatusCode, Message };
  if (Content !== undefined) r.Content = Content;
  return r;
}

class GameSocket {
  constructor(ctx, httpServer) {
    this.ctx = ctx;
    this.online = new Map(); // user id -> socket
    this.lastRefusal = new Map(); // user id -> message of the last refused table request
    this.io = new Server(httpServer, {
      serveClient: false,
      maxHttpBufferSize: 1e6,
      pingInterval: 25000,
      pingTimeout: 20000,
      connectTimeout: 45000,
      cors: { origin: false },
    });
    this.io.on('connection', (socket) => this.onConnection(socket));
    this.handlers = this.buildHandlers();
  }

  close() {
    this.io.close();
  }

  isOnline(userId) {
    const s = this.online.get(userId);
    return Boolean(s && s.connected);
  }

  // One push message to a player, or to every player online for "all";
  // how many sockets it reached.
  pushMessage(to, message) {
    const targets = to === 'all' ? [...this.online.values()] : [this.online.get(to)];
    let n = 0;
    for (const s of targets) {
      if (s && s.connected) {
        s.emit('ON_PUSH_MESSAGE', this.ctx.envelope.wrap(message));
        n += 1;
      }
    }
    return n;
  }

  pushChips(userId) {
    const s = this.online.get(userId);
    const u = this.ctx.accounts.get(userId);
    if (s && s.connected && u) s.emit('ON_UPDATE_PLAYER_CHIPS', this.ctx.envelope.wrap(this.ctx.accounts.balances(u)));
  }

  onConnection(socket) {
    socket.data.userId = null;
    socket.data.tokens = EVENT_BURST;
    socket.data.tokenTime = Date.now();
    socket.data.dropped = 0;
    socket.data.chat = [];
    socket.onAny((event, ...args) => this.dispatch(socket, event, args));
    socket.on('disconnect', () => this.onDisconnect(socket));
    socket.on('error', () => {});
  }

  // Token bucket: a flood is dropped, a relentless one is cut off.
  admit(socket) {
    const now = Date.now();
    const d = socket.data;
    d.tokens = Math.min(EVENT_BURST, d.tokens + ((now - d.tokenTime) / 1000) * EVENT_RATE);
    d.tokenTime = now;
    if (d.tokens >= 1) {
      d.tokens -= 1;
      return true;
    }
    d.dropped += 1;
    if (d.dropped > 1000) {
      this.ctx.log.warn(`socket ${socket.id}: flooding, disconnected`);
      socket.disconnect(true);
    }
    return false;
  }

  dispatch(socket, event, args) {
    const ack = args.length > 0 && typeof args[args.length - 1] === 'function' ? args.pop() : null;
    const reply = (obj) => {
      if (ack) {
        try {
          ack(this.ctx.envelope.wrap(obj));
        } catch (e) {
          this.ctx.log.warn(`ack ${event}: ${e.message}`);
        }
      }
    };
    const h = Object.prototype.hasOwnProperty.call(this.handlers, event) ? this.handlers[event] : null;
    if (!h) {
      if (ack) reply(sr(404, 'Unknown event'));
      return;
    }
    if (!this.admit(socket)) return;
    const body = this.ctx.envelope.unwrap(args[0]);
    if (!body) {
      this.ctx.log.info(`socket ${socket.id}: ${event} with a body that is not an envelope`);
      reply(sr(400, 'Bad request'));
      return;
    }
    const user = socket.data.userId ? this.ctx.accounts.get(socket.data.userId) : null;
    if (h.auth && !user) {
      reply(sr(401, 'Please login first'));
      return;
    }
    if (h.auth && v.has(body, 'UserId') && v.text(body, 'UserId', 40) !== user.UserId) {
      this.ctx.log.warn(`socket ${socket.id}: ${event} for another user refused`);
      reply(sr(403, 'This request is not from your account'));
      return;
    }
    try {
      const out = h.fn(socket, body, user);
      if (out !== undefined) {
        if (out.StatusCode !== undefined && out.StatusCode !== 200) {
          this.ctx.log.info(`socket ${socket.id}: ${event} refused: ${out.Message}`);
          if (this.ctx.onRefused) this.ctx.onRefused(user, event, out);
        }
        reply(out);
      }
    } catch (e) {
      this.ctx.log.error(`socket ${event}: ${e.stack || e}`);
      reply(sr(500, 'Something went wrong'));
    }
  }

  onDisconnect(socket) {
    const uid = socket.data.userId;
    if (!uid) return;
    if (this.online.get(uid) === socket) {
      this.online.delete(uid);
      if (this.ctx.notices) this.ctx.notices.loggedOut(uid);
    }
    const table = this.ctx.registry.tableOf(uid);
    const seat = table && table.seatOf(uid);
    if (seat && seat.socket === socket) table.disconnected(seat);
  }

  // The player's seat, checked against the room and seat numbers the body names.
  seatOf(user, body, { sit = true } = {}) {
    const table = this.ctx.registry.tableOf(user.UserId);
    if (!table) return { error: sr(404, 'You are not at a table') };
    if (v.has(body, 'RoomId') && v.text(body, 'RoomId', 40) !== table.id) return { error: sr(400, 'You are not at that table') };
    const seat = table.seatOf(user.UserId);
    if (sit && v.has(body, 'SitIndex') && v.int(body, 'SitIndex', 0, SEATS - 1) !== seat.sitIndex) {
      return { error: sr(400, 'That is not your seat') };
    }
    return { table, seat };
  }

  balancesOf(user) {
    return this.ctx.accounts.balances(user);
  }

  playerState(user) {
    const a = this.ctx.accounts;
    a.refreshSpin(user);
    return { UserId: user.UserId, Name: user.Name, ...a.balances(user), ...a.spinState(user), AdRewardDetail: a.adRewardDetail(user), IsAd: user.IsAd };
  }

  buildHandlers() {
    const H = {};
    const on = (name, fn, auth = true) => {
      H[name] = { fn: fn.bind(this), auth };
    };
    on('PLAYER_LOGIN', this.login, false);
    on('UPDATE_PLAYER_STATUS', this.updateStatus);
    on('GET_PLAYER_INFO', (socket, body, user) => sr(200, 'Success', this.playerState(user)));
    on('REQUEST_TABLE', this.requestTable);
    on('SWITCH_TABLE', this.switchTable);
    on('JOIN_TABLE', this.joinTable);
    on('LEAVE_TABLE', this.leaveTable);
    on('CHANGE_PLAYER_STATUS', this.changeStatus);
    on('SIDESHOW_RESPONSE', this.sideShowResponse);
    on('SELECT_TABLE_VARIATION', this.selectVariation);
    on('CHANGE_TABLE_DEALER', this.changeDealer);
    on('SEND_CHAT_MESSAGE', this.chat);
    on('SEND_PRIVATE_CHAT_MESSAGE', this.privateChat);
    on('SEND_GIFT', this.gift);
    on('JOIN_VOICE_CHAT', (s, b, u) => this.voiceRoom(b, u, true));
    on('LEAVE_VOICE_CHAT', (s, b, u) => this.voiceRoom(b, u, false));
    on('SEND_VOICE', this.voice);
    on('INVITE_BOT', this.inviteBot);
    on('GET_ONLINE_FRIENDS', this.onlineFriends);
    on('INVITE_FRIEND_ON_TABLE', this.inviteFriends);
    on('REPORT_USER', this.report);
    on('GET_FAMILY_TABLE', this.familyTables);
    on('CREATE_FAMILY_TABLE', this.createFamilyTable);
    on('GET_FAMILY_LEADERBOARD', this.familyLeaderboard);
    on('GET_SPIN_REWARD', this.spinReward);
    on('CONVERT_DIAMOND_TO_CHIPS', this.convertDiamonds);
    on('REDEEM_CODE', this.redeemCode);
    return H;
  }

  // ---------------------------------------------------------------- account

  login(socket, body) {
    const uid = v.text(body, 'UserId', 40);
    const user = uid === null ? null : this.ctx.accounts.get(uid);
    if (!user) return sr(404, 'User not found. Please login again.');
    // The id alone would let anyone take the account's seat and push its
    // owner out with the forced logout below.
    if (!this.ctx.accounts.tokenOk(user, body.AccountToken)) {
      this.ctx.log.warn(`socket ${socket.id}: login as ${uid} without its account token refused`);
      return sr(403, 'Please login again.');
    }
    const old = this.online.get(uid);
    if (old && old !== socket && old.connected) {
      // The same account signed in elsewhere: the older device is logged out.
      old.emit('ON_UNAUTHORIZED_LOGIN', this.ctx.envelope.wrap({ Message: 'Your account is logged in on another device.' }));
      old.data.userId = null;
      const table = this.ctx.registry.tableOf(uid);
      const seat = table && table.seatOf(uid);
      if (seat && seat.socket === old) table.disconnected(seat);
      setImmediate(() => old.disconnect(true));
    }
    if (socket.data.userId && socket.data.userId !== uid && this.online.get(socket.data.userId) === socket) {
      this.online.delete(socket.data.userId);
    }
    socket.data.userId = uid;
    socket.data.away = false;
    this.online.set(uid, socket);
    const device = v.optText(body, 'DeviceId', 300);
    if (device) user.DeviceId = device;
    user.LastSeen = Date.now();
    const content = this.playerState(user);
    const bonus = this.ctx.accounts.takeDailyBonus(user);
    if (bonus) {
      content.DailyBonus = bonus;
      content.Silver = user.Silver;
    }
    const table = this.ctx.registry.tableOf(uid);
    if (table) content.RoomId = table.id;
    this.ctx.store.changed();
    if (this.ctx.notices) setImmediate(() => this.ctx.notices.loggedIn(user, body.FacebookList));
    return sr(200, 'Login successful', content);
  }

  updateStatus(socket, body) {
    const st = v.int(body, 'Status', 1, 2);
    if (st === null) return sr(400, 'Invalid status');
    socket.data.away = st === 2;
    return sr(200, 'Success');
  }

  // ---------------------------------------------------------------- tables

  readTableRequest(body) {
    const type = v.int(body, 'RoomType', 0, 5);
    const boot = v.int(body, 'BootAmount', 1, Number.MAX_SAFE_INTEGER);
    const currency = v.optInt(body, 'CurrencyType', 0, 1, 0);
    if (type === null) return { error: 'Unknown table type' };
    if (boot === null || !cat.BOOT_AMOUNTS.includes(boot)) return { error: 'Unknown boot amount' };
    if (currency === null) return { error: 'Unknown currency' };
    return { type, boot, currency };
  }

  // Leaves any table the user sits at, except `keep`.
  leaveOthers(user, keep = null) {
    const t = this.ctx.registry.tableOf(user.UserId);
    if (t && t !== keep) t.removeSeat(t.seatOf(user.UserId), 'moved to another table');
  }

  refuseTable(user, message) {
    this.lastRefusal.set(user.UserId, message);
    return { StatusCode: 400, Message: message };
  }

  seatRequest(user, req, excludeId) {
    if (req.error) return this.refuseTable(user, req.error);
    if (this.ctx.accounts.balance(user, req.currency) < 128 * req.boot) {
      return this.refuseTable(user, "You don't have sufficient chips. Please buy chips.");
    }
    this.leaveOthers(user);
    const table = this.ctx.registry.find(user.UserId, req.type, req.boot, req.currency, excludeId);
    this.lastRefusal.delete(user.UserId);
    return { StatusCode: 200, Message: 'Success', RoomId: table.id };
  }

  requestTable(socket, body, user) {
    return this.seatRequest(user, this.readTableRequest(body), null);
  }

  switchTable(socket, body, user) {
    const last = v.optText(body, 'LastRoomId', 40, '');
    return this.seatRequest(user, this.readTableRequest(body), last || null);
  }

  joinTable(socket, body, user) {
    const roomId = v.text(body, 'RoomId', 40);
    if (roomId === null || roomId.trim() === '') {
      const why = this.lastRefusal.get(user.UserId);
      return sr(404, why || 'Enter valid Table Code ');
    }
    const found = this.ctx.registry.forJoin(roomId.trim());
    if (!found.table) return sr(found.code || 404, found.error);
    const table = found.table;
    let seat = table.seatOf(user.UserId);
    if (seat) {
      table.reconnected(seat, socket);
      this.ctx.registry.seated(user.UserId, table);
      return sr(200, 'Success', table.snapshot(user.UserId));
    }
    if (table.closing) return sr(410, table.closing);
    table.pruneReservations();
    const mine = table.reservations.has(user.UserId) ? 1 : 0;
    if (table.freeSeats() + mine <= 0) return sr(405, 'Table is full');
    if (this.ctx.accounts.balance(user, table.currency) < 128 * table.boot) {
      return sr(403, "You don't have sufficient chips. Please buy chips.");
    }
    this.leaveOthers(user, table);
    seat = table.addPlayer({ id: user.UserId, isBot: false, account: user }, socket);
    if (!seat) return sr(405, 'Table is full');
    this.ctx.registry.seated(user.UserId, table);
    return sr(200, 'Success', table.snapshot(user.UserId));
  }

  leaveTable(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    at.table.removeSeat(at.seat, 'left');
    return sr(200, 'Left the table');
  }

  // ---------------------------------------------------------------- the round

  refuse(user, out) {
    // The client applied its move at once; put its balance right again.
    this.pushChips(user.UserId);
    return sr(out.code, out.message, this.balancesOf(user));
  }

  changeStatus(socket, body, user) {
    const at = this.seatOf(user, body);
    if (at.error) return at.error;
    const status = v.int(body, 'Status', 0, 15);
    const amount = v.optInt(body, 'LastAmount', 0, Number.MAX_SAFE_INTEGER, 0);
    if (status === null || amount === null) return this.refuse(user, { code: 400, message: 'Invalid move' });
    const out = at.table.act(at.seat, status, amount);
    if (out) return this.refuse(user, out);
    return sr(200, 'Success');
  }

  sideShowResponse(socket, body, user) {
    const at = this.seatOf(user, body);
    if (at.error) return at.error;
    const status = v.int(body, 'Status', 8, 9);
    if (status === null) return sr(400, 'Invalid answer');
    const requester = status === 8 ? v.optText(body, 'SideShowUserId', 40, null) : null;
    const out = at.table.answerSideShow(at.seat, status === 8, requester);
    return out ? sr(out.code, out.message) : sr(200, 'Success');
  }

  selectVariation(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const code = v.int(body, 'VariationType', 0, 13);
    if (code === null) return sr(400, 'Unknown variation');
    const { table, seat } = at;
    if (table.phase !== 'choosing') return sr(409, 'The variation is not being chosen now');
    if (table.dealSeat() !== seat) return sr(403, 'Only the dealer chooses the variation');
    table.chooseVariation(code);
    return sr(200, 'Success');
  }

  changeDealer(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const { table, seat } = at;
    const id = v.int(body, 'DealerId', 0, cat.DEALERS.length - 1);
    const given = v.optInt(body, 'DealerPrice', 0, Number.MAX_SAFE_INTEGER, 0);
    if (id === null || given === null) return this.refuse(user, { code: 400, message: 'Unknown dealer' });
    const d = cat.DEALERS[id];
    const price = table.isFamily ? 0 : table.currency ? d.goldPrice : d.silverPrice;
    if (given !== price) return this.refuse(user, { code: 400, message: `This dealer costs ${price}` });
    if (table.balance(seat) < price) return this.refuse(user, { code: 402, message: "You don't have sufficient chips. Please buy chips." });
    if (price > 0) table.debit(seat, price, false);
    table.dealerId = id;
    table.dealerChangedAt = Date.now();
    table.tips = 0;
    this.ctx.store.changed();
    table.broadcast('ON_TABLE_DEALER_CHANGE', { UserId: user.UserId, DealerId: id, DealerPrice: price }, seat);
    return sr(200, 'Success', this.balancesOf(user));
  }

  // ---------------------------------------------------------------- table social

  chatAllowed(socket) {
    const now = Date.now();
    const recent = socket.data.chat.filter((t) => now - t < CHAT_WINDOW_MS);
    socket.data.chat = recent;
    if (recent.length >= CHAT_PER_WINDOW) return false;
    recent.push(now);
    return true;
  }

  readChat(body) {
    const type = v.optText(body, 'MessageType', 10, 'TEXT');
    if (type !== 'TEXT' && type !== 'V_TEXT') return { error: 'Unknown message type' };
    const msg = type === 'TEXT' ? v.cleanText(v.text(body, 'Message', 500), 500) : v.text(body, 'Message', 40);
    if (!msg) return { error: 'Empty or too long message' };
    return { type, msg };
  }

  chat(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const m = this.readChat(body);
    if (m.error) return sr(400, m.error);
    if (!this.chatAllowed(socket)) return sr(429, 'Too many messages');
    at.table.broadcast('ON_CHAT_MESSAGE_RECEIVE', { UserId: user.UserId, MessageType: m.type, Message: m.msg, SitIndex: at.seat.sitIndex });
    return sr(200, 'Success');
  }

  privateChat(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const to = v.text(body, 'PrivateUserId', 40);
    const target = to === null ? null : at.table.seatOf(to);
    if (!target || target === at.seat) return sr(404, 'That player is not at your table');
    const msg = v.cleanText(v.text(body, 'Message', 500), 500);
    if (!msg) return sr(400, 'Empty or too long message');
    if (!this.chatAllowed(socket)) return sr(429, 'Too many messages');
    at.table.sendTo(target, 'ON_CHAT_MESSAGE_RECEIVE', { ...at.table.roomFields(), UserId: user.UserId, MessageType: 'TEXT', Message: msg, IsPrivate: 1 });
    return sr(200, 'Success');
  }

  gift(socket, body, user) {
    const at = this.seatOf(user, body);
    if (at.error) return sr(at.error.StatusCode, at.error.Message, this.balancesOf(user));
    const { table, seat } = at;
    const giftId = v.int(body, 'GiftId', 0, 1000);
    const gift = giftId === null ? null : cat.GIFTS.find((g) => g.Id === giftId && g.IsActive === 1);
    const fail = (code, message) => sr(code, message, this.balancesOf(user));
    if (!gift) return fail(400, 'Unknown gift');
    const price = table.isFamily ? 0 : gift.Price;
    const given = v.optInt(body, 'GiftPrice', 0, Number.MAX_SAFE_INTEGER, price);
    if (given !== price) return fail(400, `This gift costs ${price}`);
    const ids = body.ReceiversUserId;
    const sits = body.ReceiversSitIndex;
    if (!Array.isArray(ids) || !Array.isArray(sits) || ids.length === 0 || ids.length !== sits.length || ids.length > SEATS) {
      return fail(400, 'Choose who gets the gift');
    }
    const receivers = [];
    for (let i = 0; i < ids.length; i++) {
      const r = typeof ids[i] === 'string' ? table.seatOf(ids[i]) : null;
      if (!r || r.sitIndex !== sits[i] || receivers.includes(r)) return fail(400, 'That player is not at your table');
      receivers.push(r);
    }
    const cost = price * receivers.length;
    if (table.balance(seat) < cost) return fail(402, 'Insufficient Chips');
    if (cost > 0) {
      table.debit(seat, cost, false);
      this.ctx.store.changed();
    }
    for (const r of receivers) r.giftId = gift.Id;
    table.broadcast('ON_GIFT_UPDATE', {
      UserId: user.UserId,
      SitIndex: seat.sitIndex,
      GiftId: gift.Id,
      GiftPrice: price,
      ReceiversSitIndex: receivers.map((r) => r.sitIndex),
      ReceiversUserId: receivers.map((r) => r.id),
    });
    return sr(200, 'Gift sent', this.balancesOf(user));
  }

  voiceRoom(body, user, join) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    if (join) at.table.voice.add(user.UserId);
    else at.table.voice.delete(user.UserId);
    return sr(200, 'Success');
  }

  voice(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const data = v.text(body, 'Data', MAX_VOICE);
    if (!data) return sr(400, 'Bad voice packet');
    const { table } = at;
    if (!table.voice.has(user.UserId)) return sr(409, 'Join the voice chat first');
    const wrapped = this.ctx.envelope.wrap({ UserId: user.UserId, RoomId: table.id, Data: data });
    for (const id of table.voice) {
      if (id === user.UserId) continue;
      const s = table.seatOf(id);
      if (s && s.socket && s.socket.connected) s.socket.emit('ON_VOICE_RECEIVE', wrapped);
    }
    return sr(200, 'Success');
  }

  inviteBot(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const { table } = at;
    if (table.closing || table.freeSeats() <= 0) return sr(405, 'Table is full');
    table.addBot(false);
    return sr(200, 'A player is coming');
  }

  friendEntry(u) {
    const s = this.online.get(u.UserId);
    return {
      UserId: u.UserId,
      Name: u.Name,
      ProfileType: u.ProfileType,
      Gender: u.Gender,
      AvatarIndex: u.AvatarIndex,
      FacebookId: u.FacebookId,
      ProfileImage: this.ctx.pictureUrl(u),
      SocketId: s && s.connected ? s.id : '',
      Silver: u.Silver,
      Status: s && s.connected ? (s.data.away ? 2 : 1) : 0,
    };
  }

  onlineFriends(socket, body, user) {
    const list = v.optText(body, 'FacebookList', 200000, '');
    if (list === null) return sr(400, 'Friend list too long');
    const ids = new Set(list.split(',').map((x) => x.trim()).filter(Boolean).slice(0, 1000));
    const friends = this.ctx.accounts.all().filter((u) => u.UserId !== user.UserId && u.FacebookId && ids.has(u.FacebookId));
    return sr(200, 'Success', friends.map((u) => this.friendEntry(u)));
  }

  inviteFriends(socket, body, user) {
    const at = this.seatOf(user, body, { sit: false });
    if (at.error) return at.error;
    const { table } = at;
    const list = v.text(body, 'FriendIdList', 2000);
    if (list === null) return sr(400, 'No friends chosen');
    const ids = [...new Set(list.split(',').map((x) => x.trim()).filter(Boolean))].slice(0, 20);
    const invite = {
      RoomId: table.id,
      RoomType: table.type,
      RoomBootAmount: table.boot,
      CurrencyType: table.currency,
      UserId: user.UserId,
      PlayerName: user.Name,
      PlayerGender: user.Gender,
      PlayerAvatarIndex: user.AvatarIndex,
      ProfileType: user.ProfileType,
      ProfileImage: this.ctx.pictureUrl(user),
      FacebookId: user.FacebookId,
    };
    const sentAt = socket.data.invites || (socket.data.invites = new Map());
    let sent = 0;
    for (const id of ids) {
      if (id === user.UserId) continue;
      const key = `${id}/${table.id}`;
      if (Date.now() - (sentAt.get(key) || 0) < 10000) continue;
      const s = this.online.get(id);
      if (!s || !s.connected) continue;
      sentAt.set(key, Date.now());
      s.emit('ON_INVITE_FRIEND', this.ctx.envelope.wrap(invite));
      sent++;
    }
    return sr(200, `${sent} invitation(s) sent`);
  }

  report(socket, body, user) {
    const target = v.text(body, 'ReportUserId', 40);
    const reason = v.cleanText(v.text(body, 'Reason', 1000), 1000);
    if (!target || target === user.UserId) return sr(400, 'Choose a player to report');
    if (!reason) return sr(400, 'Please Enter Some Text');
    const table = this.ctx.registry.tableOf(user.UserId);
    const known = this.ctx.accounts.get(target) || (table && table.seatOf(target));
    if (!known) return sr(404, 'Player not found');
    const reports = this.ctx.store.state.reports;
    const recent = reports.find((r) => r.by === user.UserId && r.user === target && Date.now() - r.at < 10 * 60000);
    if (!recent) {
      reports.push({ by: user.UserId, user: target, room: v.optText(body, 'RoomId', 40, '') || '', reason, at: Date.now() });
      if (reports.length > 5000) reports.splice(0, reports.length - 5000);
      this.ctx.store.changed();
    }
    return sr(200, 'Thank you. Your report has been sent.');
  }

  // ---------------------------------------------------------------- family tables

  familyTables(socket, body, user) {
    return { StatusCode: 200, Message: 'Success', TableOption: this.ctx.family.options(), FamilyTabels: this.ctx.family.listFor(user.UserId) };
  }

  createFamilyTable(socket, body, user) {
    const fail = (message) => ({ StatusCode: 400, Message: message, ...this.balancesOf(user) });
    const name = v.cleanName(v.text(body, 'RoomName', 200), 40);
    if (!name || name.length <= 3) return fail('Enter valid Table Name');
    const type = v.int(body, 'RoomType', 6, 7);
    const hours = v.int(body, 'TableValidity', 1, 10000);
    const price = v.int(body, 'PriceDiamond', 0, 1e9);
    const boot = v.int(body, 'BootAmount', 1, Number.MAX_SAFE_INTEGER);
    const currency = v.optInt(body, 'CurrencyType', 0, 1, 0);
    if (type === null || currency === null) return fail('Unknown table type');
    const option = cat.FAMILY_OPTIONS.find((o) => o.TableValidity === hours && o.PriceDiamond === price);
    if (!option) return fail('Unknown table option');
    if (boot === null || !cat.BOOT_AMOUNTS.includes(boot)) return fail('Unknown boot amount');
    if (user.Diamonds < price) return fail("You don't have sufficient diamond.");
    user.Diamonds -= price;
    const rec = this.ctx.family.create(user, { name, type, hours, price, boot, currency });
    this.pushChips(user.UserId);
    return { StatusCode: 200, Message: 'Family table created', ...this.ctx.family.detail(rec), ...this.balancesOf(user) };
  }

  familyLeaderboard(socket, body) {
    const id = v.text(body, 'RoomId', 40);
    const rec = id === null ? null : this.ctx.family.get(id);
    if (!rec) return { StatusCode: 404, Message: 'Table not found', Leaderboard: [] };
    return { StatusCode: 200, Message: 'Success', Leaderboard: this.ctx.family.leaderboard(rec) };
  }

  // ---------------------------------------------------------------- rewards and exchange

  spinReward(socket, body, user) {
    const a = this.ctx.accounts;
    a.refreshSpin(user);
    const fail = (code, message) => sr(code, message, { ...this.balancesOf(user), SpinResult: user.Spin.Next, SpinCount: user.Spin.Count });
    const kind = v.int(body, 'Type', 0, 1);
    const claimed = v.int(body, 'SpinResult', 0, cat.SPIN_OPTIONS.length - 1);
    if (kind === null || claimed === null) return fail(400, 'Invalid spin');
    // The result was decided in advance and sent with the login data.
    if (claimed !== user.Spin.Next) return fail(409, 'This spin was not yours to claim');
    if (kind === 0) {
      if (user.Spin.Count <= 0) return fail(402, 'No free spins left');
      user.Spin.Count -= 1;
    } else {
      if (user.Diamonds < cat.SPIN_PRICE) return fail(402, 'You have low Diamonds');
      user.Diamonds -= cat.SPIN_PRICE;
    }
    const prize = cat.SPIN_OPTIONS[claimed];
    if (prize.Type === 0) user.Silver += prize.Value;
    else if (prize.Type === 1) user.Diamonds += prize.Value;
    else user.Spin.Count += prize.Value;
    user.Spin.Next = this.ctx.rng.weighted(cat.SPIN_WEIGHTS);
    this.ctx.store.changed();
    return sr(200, 'Success', { ...this.balancesOf(user), SpinResult: user.Spin.Next, SpinCount: user.Spin.Count, SpinDayIndex: user.Spin.DayIndex });
  }

  convertDiamonds(socket, body, user) {
    const n = v.int(body, 'Diamonds', 1, 1e9);
    const silver = v.int(body, 'Silver', 0, Number.MAX_SAFE_INTEGER);
    const fail = (message) => sr(400, message, this.balancesOf(user));
    if (n === null) return fail('Choose how many diamonds to exchange');
    if (silver !== null && silver !== n * cat.DIAMOND_PRICE) return fail(`The rate is ${cat.DIAMOND_PRICE} chips a diamond`);
    if (user.Diamonds < n) return fail('You have low Diamonds');
    user.Diamonds -= n;
    user.Silver += n * cat.DIAMOND_PRICE;
    this.ctx.store.changed();
    return sr(200, `${n} diamond(s) exchanged for ${n * cat.DIAMOND_PRICE} chips`, this.balancesOf(user));
  }

  redeemCode(socket, body, user) {
    const code = v.text(body, 'Code', 40);
    const fail = (message) => sr(400, message, this.balancesOf(user));
    if (!code || !code.trim()) return fail('Enter valid code');
    const key = code.trim().toUpperCase();
    const coupon = Object.prototype.hasOwnProperty.call(cat.COUPONS, key) ? cat.COUPONS[key] : null;
    if (!coupon) return fail('Invalid coupon code');
    if (user.Coupons.includes(key)) return fail('You have already used this code');
    user.Coupons.push(key);
    user.Silver += coupon.Silver;
    user.Gold += coupon.Gold;
    user.Diamonds += coupon.Diamonds;
    this.ctx.store.changed();
    return sr(200, coupon.Message, this.balancesOf(user));
  }
}

module.exports = { GameSocket };
