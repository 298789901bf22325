'use strict';
// The lobby's server calls: friends and table invitations, family tables,
// the spin wheel, diamond exchange, coupons, the player's status, being sent
// back to the lobby, and computer players.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, newPlayer, seatAll, assertFields, signUp, Player, tempDir, sleep } = require('../testing/helpers');

async function socialPlayer(server, name, fb) {
  const user = await signUp(server, name, { LoginType: 0, FacebookId: fb });
  const p = new Player(server, user);
  await p.connect();
  await p.login();
  return p;
}

test('online friends, background status and table invitations', async (t) => {
  const server = await startServer(['--countdown-ms', '60000']);
  t.after(() => server.stop());
  const e = await socialPlayer(server, 'Esha', 'fb-esha');
  const f = await socialPlayer(server, 'Farhan', 'fb-farhan');
  t.after(() => [e, f].forEach((p) => p.close()));
  let friends = await e.request('GET_ONLINE_FRIENDS', { FacebookList: 'fb-farhan,fb-nobody' });
  assert.equal(friends.StatusCode, 200);
  assert.equal(friends.Content.length, 1);
  assertFields(assert, friends.Content[0], { UserId: 'text', Name: 'text', ProfileType: 'int', Gender: 'int', AvatarIndex: 'int', FacebookId: 'text', ProfileImage: 'text', SocketId: 'text', Silver: 'int', Status: 'int' }, 'friend');
  assert.deepEqual([friends.Content[0].UserId, friends.Content[0].Status], [f.id, 1]);
  assert.equal(friends.Content[0].SocketId, f.socket.id);
  assert.equal((await f.request('UPDATE_PLAYER_STATUS', { UserId: f.id, Status: 2 })).StatusCode, 200);
  friends = await e.request('GET_ONLINE_FRIENDS', { FacebookList: 'fb-farhan' });
  assert.equal(friends.Content[0].Status, 2, 'in the background');
  f.emit('UPDATE_PLAYER_STATUS', { UserId: f.id, Status: 1 });

  const req = await e.requestTable(0, 100);
  await e.join(req.RoomId);
  const m = f.mark();
  e.emit('INVITE_FRIEND_ON_TABLE', { UserId: e.id, PlayerName: 'whoever', PlayerGender: 0, PlayerAvatarIndex: 0, ProfileType: 1, FacebookId: 'fb-esha', ProfileImage: '', RoomId: req.RoomId, RoomType: 0, CurrencyType: 0, RoomBootAmount: 100, FriendIdList: `${f.id},31337` });
  const inv = await f.next('ON_INVITE_FRIEND', () => true, { since: m });
  assertFields(assert, inv, { RoomId: 'text', RoomType: 'int', RoomBootAmount: 'int', CurrencyType: 'int', UserId: 'text', PlayerName: 'text', PlayerGender: 'int', PlayerAvatarIndex: 'int', ProfileType: 'int', ProfileImage: 'text', FacebookId: 'text' }, 'invitation');
  assert.deepEqual([inv.RoomId, inv.UserId, inv.PlayerName, inv.RoomBootAmount], [req.RoomId, e.id, 'Esha', 100], 'the server names the inviter, not the body');
  const joined = await f.join(inv.RoomId);
  assert.equal(joined.StatusCode, 200);
});

test('family tables: options, creation with diamonds, play, leaderboard and expiry', async () => {
  const dataDir = tempDir('family');
  let server = await startServer([], { dataDir });
  const a = await newPlayer(server, 'Kiran');
  const b = await newPlayer(server, 'Kusum');
  let roomId;
  try {
    const list = await a.request('GET_FAMILY_TABLE', { UserId: a.id });
    assert.ok(list.TableOption.length > 0);
    list.TableOption.forEach((o) => assertFields(assert, o, { TableValidity: 'int', PriceDiamond: 'int' }, 'option'));
    assert.deepEqual(list.FamilyTabels, []);
    const base = { UserId: a.id, RoomType: 6, TableValidity: 24, PriceDiamond: 10, BootAmount: 100, CurrencyType: 0 };
    assert.equal((await a.request('CREATE_FAMILY_TABLE', { ...base, RoomName: ' ab ' })).StatusCode, 400, 'name too short');
    assert.equal((await a.request('CREATE_FAMILY_TABLE', { ...base, RoomName: 'Home', PriceDiamond: 1 })).StatusCode, 400, 'not an offered option');
    assert.equal((await a.request('CREATE_FAMILY_TABLE', { ...base, RoomName: 'Home', TableValidity: 168, PriceDiamond: 50, BootAmount: 7 })).StatusCode, 400, 'unknown boot');
    const made = await a.request('CREATE_FAMILY_TABLE', { ...base, RoomName: 'Home table' });
    assert.equal(made.StatusCode, 200);
    assertFields(assert, made, { RoomId: 'text', RoomName: 'text', RoomType: 'int', BootAmount: 'int', Created: 'text', Expire: 'text', CreaterId: 'text', IsExpire: 'int', TotalPlayer: 'int', Name: 'text', ProfileType: 'int', Gender: 'int', AvatarIndex: 'int', FacebookId: 'text', ProfileImage: 'text', Silver: 'int', Diamonds: 'int' }, 'created');
    assert.equal(made.Diamonds, 40);
    assert.match(made.Created, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    roomId = made.RoomId;

    const mb = b.mark();
    const ja = await a.join(roomId, { RoomType: 6 });
    assert.equal(ja.StatusCode, 200);
    assertFields(assert, ja.Content.FamilyTabelDetail, { RoomId: 'text', CreaterId: 'text', RoomName: 'text', Expire: 'text' }, 'family detail');
    assert.equal((await b.join(roomId, { RoomType: 6 })).StatusCode, 200);
    // Gifts and dealers are free at a family table.
    assert.equal((await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, RoomId: roomId, GiftId: 4, GiftPrice: 0, ReceiversUserId: [b.id], ReceiversSitIndex: [1] })).StatusCode, 200);
    assert.equal((await a.request('CHANGE_TABLE_DEALER', { UserId: a.id, RoomId: roomId, DealerId: 2, DealerPrice: 0 })).StatusCode, 200);
    // One round: Kusum packs at once.
    await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: mb });
    b.status(roomId, 1, 2, 0, { RoomType: 6 });
    const result = await b.next('ON_RESULT', () => true, { since: mb });
    assert.deepEqual(result.Users.map((u) => [u.UserId, u.WinAmount]), [[a.id, 200]]);
    const board = await b.request('GET_FAMILY_LEADERBOARD', { RoomId: roomId });
    assert.equal(board.StatusCode, 200);
    board.Leaderboard.forEach((r) => assertFields(assert, r, { Name: 'text', Amount: 'int', PlayerId: 'text', Status: 'int', ProfileType: 'int', Gender: 'int', AvatarIndex: 'int', FacebookId: 'text', ProfileImage: 'text' }, 'board'));
    assert.deepEqual(board.Leaderboard.map((r) => [r.PlayerId, r.Amount]), [[a.id, 100], [b.id, -100]]);
    const mine = await b.request('GET_FAMILY_TABLE', { UserId: b.id });
    assert.deepEqual(mine.FamilyTabels.map((r) => [r.RoomId, r.IsExpire, r.TotalPlayer]), [[roomId, 0, 2]], 'a table played at is listed too');
  } finally {
    a.close();
    b.close();
    await server.stop();
  }

  // Time passes (the record's expiry moved into the past while stopped).
  const file = path.join(dataDir, 'state.json');
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  state.familyTables[roomId].Expire = Date.now() - 1000;
  fs.writeFileSync(file, JSON.stringify(state));
  server = await startServer([], { dataDir });
  const again = new Player(server, a.user);
  try {
    await again.connect();
    await again.login();
    const list = await again.request('GET_FAMILY_TABLE', { UserId: a.id });
    assert.equal(list.FamilyTabels[0].IsExpire, 1);
    const refused = await again.join(roomId, { RoomType: 6 });
    assert.equal(refused.StatusCode, 410);
  } finally {
    again.close();
    await server.stop();
  }
});

test('spin wheel, diamond exchange and coupons', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const p = await newPlayer(server, 'Lucky');
  t.after(() => p.close());
  const login = await p.login();
  const { SpinResult, SpinOptions } = login.Content;
  let { Silver, Diamonds } = login.Content;
  assert.equal(login.Content.SpinCount, 1);
  assert.equal((await p.request('GET_SPIN_REWARD', { UserId: p.id, SpinResult: (SpinResult + 1) % 12, SpinDayIndex: 1, Type: 0 })).StatusCode, 409, 'only the decided slot pays');
  const spin = await p.request('GET_SPIN_REWARD', { UserId: p.id, SpinResult, SpinDayIndex: login.Content.SpinDayIndex, Type: 0 });
  assert.equal(spin.StatusCode, 200);
  assertFields(assert, spin.Content, { Diamonds: 'int', Silver: 'int', SpinResult: 'int', SpinCount: 'int' }, 'spin');
  const prize = SpinOptions[SpinResult];
  const spins = prize.Type === 2 ? prize.Value : 0;
  assert.equal(spin.Content.Silver, Silver + (prize.Type === 0 ? prize.Value : 0));
  assert.equal(spin.Content.Diamonds, Diamonds + (prize.Type === 1 ? prize.Value : 0));
  assert.equal(spin.Content.SpinCount, spins);
  ({ Silver, Diamonds } = spin.Content);
  if (spins === 0) assert.equal((await p.request('GET_SPIN_REWARD', { UserId: p.id, SpinResult: spin.Content.SpinResult, Type: 0 })).StatusCode, 402);
  const paid = await p.request('GET_SPIN_REWARD', { UserId: p.id, SpinResult: spin.Content.SpinResult, Type: 1 });
  assert.equal(paid.StatusCode, 200);
  const prize2 = SpinOptions[spin.Content.SpinResult];
  assert.equal(paid.Content.Diamonds, Diamonds - login.Content.SpinPrice + (prize2.Type === 1 ? prize2.Value : 0));
  ({ Silver, Diamonds } = paid.Content);
  Silver = paid.Content.Silver;

  const tooMany = await p.request('CONVERT_DIAMOND_TO_CHIPS', { UserId: p.id, Diamonds: Diamonds + 1, Silver: (Diamonds + 1) * 5000 });
  assert.equal(tooMany.StatusCode, 400);
  assert.equal(tooMany.Content.Silver, Silver, 'balances come back even on a refusal');
  assert.equal((await p.request('CONVERT_DIAMOND_TO_CHIPS', { UserId: p.id, Diamonds: 1, Silver: 999999 })).StatusCode, 400, 'the rate is the server\'s');
  const ex = await p.request('CONVERT_DIAMOND_TO_CHIPS', { UserId: p.id, Diamonds: 3, Silver: 15000 });
  assert.deepEqual([ex.StatusCode, ex.Content.Diamonds, ex.Content.Silver], [200, Diamonds - 3, Silver + 15000]);

  const code = await p.request('REDEEM_CODE', { UserId: p.id, Code: 'welcome' });
  assert.deepEqual([code.StatusCode, code.Content.Silver], [200, Silver + 15000 + 50000]);
  assert.equal((await p.request('REDEEM_CODE', { UserId: p.id, Code: 'WELCOME' })).StatusCode, 400, 'once per account');
  assert.equal((await p.request('REDEEM_CODE', { UserId: p.id, Code: 'NOPE' })).StatusCode, 400);
});

test('a player who cannot cover the boot is sent to the lobby', async (t) => {
  const server = await startServer(['--countdown-ms', '3000']);
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Poor');
  const b = await newPlayer(server, 'Rich');
  t.after(() => [a, b].forEach((p) => p.close()));
  // A gold table: 25,000 gold to start; gifts spend it all.
  const req = await a.requestTable(0, 100, 1);
  assert.equal((await a.join(req.RoomId, { CurrencyType: 1 })).StatusCode, 200);
  assert.equal((await b.join(req.RoomId, { CurrencyType: 1 })).StatusCode, 200);
  const ma = a.mark();
  const mb = b.mark();
  for (const [id, n] of [[7, 2], [6, 1]]) {
    for (let i = 0; i < n; i++) {
      const g = await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, RoomId: req.RoomId, GiftId: id, GiftPrice: id === 7 ? 10000 : 5000, ReceiversUserId: [b.id], ReceiversSitIndex: [1] });
      assert.equal(g.StatusCode, 200);
    }
  }
  const sent = await a.next('ON_SEND_PLAYER_TO_LOBBY', () => true, { since: ma, timeout: 10000 });
  assert.match(sent.Message, /sufficient chips/);
  const left = await b.next('ON_PLAYER_LEAVE_TABLE', () => true, { since: mb });
  assert.equal(left.UserId, a.id);
  assert.equal((await a.join(req.RoomId, { CurrencyType: 1 })).StatusCode, 403, 'and may not sit down again');
});

test('bots fill a lone player\'s table and play; INVITE_BOT brings one to a private table', async (t) => {
  const server = await startServer(['--bots', 'on', '--bot-delay-ms', '100', '--bot-think-ms', '60', '--turn-ms', '3000']);
  t.after(() => server.stop());
  const p = await newPlayer(server, 'Solo');
  t.after(() => p.close());
  const m = p.mark();
  const req = await p.requestTable(0, 100);
  const j = await p.join(req.RoomId);
  const seat = j.Content.UserData[0].SitIndex;
  const bots = [];
  for (let i = 0; i < 3; i++) bots.push(await p.next('ON_PLAYER_JOIN_TABLE', (d) => !bots.some((x) => x.UserId === d.UserId), { since: m }));
  assert.ok(bots.every((x) => x.IsBot === 1 && x.PlayerName.length > 0));
  // Play: blind whenever it is our turn, until a result comes.
  const done = p.next('ON_RESULT', () => true, { since: m, timeout: 30000 });
  const onTurn = (body) => {
    const d = server.envelope.unwrap(body);
    if (d.CurrentPlayerId === p.id) p.status(req.RoomId, seat, 2, 0);
  };
  p.socket.on('ON_PLAYER_TURN_CHANGE', onTurn);
  const result = await done;
  p.socket.off('ON_PLAYER_TURN_CHANGE', onTurn);
  assert.ok(result.Users.some((u) => u.WinAmount > 0));
  const turns = p.events.slice(m).filter((e) => e.event === 'ON_PLAYER_TURN_CHANGE');
  assert.ok(turns.some((e) => bots.some((b) => b.UserId === e.data.LastPlayerId)), 'the bots made moves');

  // A private table gets no bots by itself, but one on request.
  const q = await newPlayer(server, 'Host');
  t.after(() => q.close());
  const mq = q.mark();
  const priv = await q.requestTable(2, 100);
  assert.equal((await q.join(priv.RoomId, { RoomType: 2 })).StatusCode, 200);
  await sleep(300);
  assert.equal(q.events.slice(mq).filter((e) => e.event === 'ON_PLAYER_JOIN_TABLE').length, 0);
  q.emit('INVITE_BOT', { UserId: q.id, RoomId: priv.RoomId, BootAmount: 100 });
  const bot = await q.next('ON_PLAYER_JOIN_TABLE', () => true, { since: mq });
  assert.equal(bot.IsBot, 1);
  await q.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since: mq });
  // Three more fill the table; then there is no room for anyone.
  for (let i = 0; i < 3; i++) assert.equal((await q.request('INVITE_BOT', { UserId: q.id, RoomId: priv.RoomId, BootAmount: 100 })).StatusCode, 200);
  assert.equal((await q.request('INVITE_BOT', { UserId: q.id, RoomId: priv.RoomId, BootAmount: 100 })).StatusCode, 405);
  const late = await newPlayer(server, 'Late');
  t.after(() => late.close());
  const full = await late.join(priv.RoomId, { RoomType: 2 });
  assert.deepEqual([full.StatusCode, full.Content], [405, undefined], 'a full table answers 405');
  assert.equal((await late.join('000000')).StatusCode, 404);
});
