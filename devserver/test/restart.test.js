'use strict';
// Accounts, balances and running tables survive a restart, even a kill in
// the middle of a round: the table comes back where it was, the login names
// it, the join gives the snapshot, and the round plays on with its stakes. A
// table that cannot come back hands its round's stakes back instead.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, newPlayer, seatAll, web, tempDir, waitFor, stateOnDisk, Player } = require('../testing/helpers');

async function silverOf(server, player) {
  const r = await web(server, 'Login', { LoginType: 1, UserId: player.id, AccountToken: player.user.AccountToken });
  assert.equal(r.body.StatusCode, 200);
  return r.body.Content;
}

// Two players mid-round: Ravi has played a blind of 100, it is Rani's turn,
// and the moment is on disk. Then the server stops with `signal`.
async function stopMidRound(dataDir, signal, args = []) {
  const first = await startServer(args, { dataDir });
  let a;
  let b;
  try {
    a = await newPlayer(first, 'Rani');
    b = await newPlayer(first, 'Ravi');
    // A settled change before the round: it must survive.
    const ex = await a.request('CONVERT_DIAMOND_TO_CHIPS', { UserId: a.id, Diamonds: 2, Silver: 10000 });
    assert.equal(ex.StatusCode, 200);
    const mb = b.mark();
    const ma = a.mark();
    const { roomId, seats } = await seatAll([a, b]);
    const deal = await a.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since: ma });
    await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: mb });
    b.status(roomId, seats[b.id], 5, 100);
    await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id, { since: ma });
    const during = await silverOf(first, b);
    assert.equal(during.Silver, 1005000 - 200, 'boot and blind taken');
    await waitFor(() => {
      const s = stateOnDisk(first);
      const open = s.openRounds[roomId];
      const table = s.tables && s.tables.list.find((t) => t.id === roomId);
      return open && open.stakes[b.id] === 200 && open.stakes[a.id] === 100 && table && table.pot === 300 && table.phase === 'turn';
    }, 'the stakes and the table on disk');
    return { roomId, seats, a, b, cards: deal.PlayerCards };
  } finally {
    if (a) a.close();
    if (b) b.close();
    await first.stop(signal);
  }
}

for (const signal of ['SIGKILL', 'SIGTERM']) {
  test(`after a ${signal} mid-round the table comes back and the round plays on with its stakes`, async (t) => {
    const dataDir = tempDir('restart');
    const { roomId, seats, a, b, cards } = await stopMidRound(dataDir, signal);
    const second = await startServer([], { dataDir });
    t.after(() => second.stop());
    assert.equal((await silverOf(second, b)).Silver, 1005000 - 200, 'the stakes stay in the pot');
    assert.equal((await silverOf(second, a)).Silver, 1015000 - 100);

    const ra = new Player(second, a.user);
    const rb = new Player(second, b.user);
    t.after(() => [ra, rb].forEach((p) => p.close()));
    await ra.connect();
    const login = await ra.login();
    assert.equal(login.Content.RoomId, roomId, 'the login names the table');
    assert.equal(login.Content.DailyBonus, undefined, 'the bonus is not paid again');
    const snap = await ra.join(roomId);
    assert.equal(snap.StatusCode, 200);
    assert.equal(snap.Content.GameStatus, 2);
    assert.equal(snap.Content.PotAmount, 300);
    assert.equal(snap.Content.CurrentPlayerId, a.id);
    assert.equal(snap.Content.CurrentPlayerSitIndex, seats[a.id]);
    const me = snap.Content.UserData.find((u) => u.UserId === a.id);
    const other = snap.Content.UserData.find((u) => u.UserId === b.id);
    assert.deepEqual(me.Cards, cards, 'the same cards');
    assert.equal(other.PlayerStatus, 5);
    assert.equal(other.PlayerLastAmount, 100);
    assert.equal(other.Cards, undefined);
    await rb.connect();
    assert.equal((await rb.login()).Content.RoomId, roomId);
    assert.equal((await rb.join(roomId)).StatusCode, 200);

    // Rani packs: Ravi takes the pot of the round started before the stop.
    const mb = rb.mark();
    ra.status(roomId, seats[a.id], 2, 0);
    const result = await rb.next('ON_RESULT', () => true, { since: mb });
    assert.deepEqual(result.Users.map((u) => [u.UserId, u.WinAmount]), [[b.id, 300]]);
    assert.equal((await silverOf(second, b)).Silver, 1005000 + 100);
    assert.equal((await silverOf(second, a)).Silver, 1015000 - 100);
    await waitFor(() => !stateOnDisk(second).openRounds[roomId], 'the round settled on disk');
  });
}

test('a table that cannot come back hands its round\'s stakes back', async () => {
  const dataDir = tempDir('restart');
  const { a, b } = await stopMidRound(dataDir, 'SIGKILL');
  // The table's record is unreadable; the ledger of its round is not.
  const file = path.join(dataDir, 'state.json');
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  state.tables.list[0].seats[0].sit = 9;
  fs.writeFileSync(file, JSON.stringify(state));

  const second = await startServer([], { dataDir });
  try {
    const ra = await silverOf(second, a);
    const rb = await silverOf(second, b);
    assert.equal(rb.Silver, 1005000, 'boot and blind returned');
    assert.equal(ra.Silver, 1005000 + 10000, 'boot returned, exchange kept');
    assert.equal(ra.Diamonds, 48);
    assert.equal(ra.Name, 'Rani');
    // The player sits nowhere now.
    const p = new Player(second, ra);
    await p.connect();
    const login = await p.login();
    assert.equal(login.Content.RoomId, undefined);
    assert.equal(login.Content.Silver, 1015000);
    p.close();
  } finally {
    await second.stop();
  }
});

test('a table restored between rounds deals once its players are back', async (t) => {
  const dataDir = tempDir('restart');
  const slow = ['--countdown-ms', '1500'];
  const first = await startServer(slow, { dataDir });
  const a = await newPlayer(first, 'Tara');
  const b = await newPlayer(first, 'Tarun');
  const ma = a.mark();
  const { roomId } = await seatAll([a, b]);
  await a.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 1, { since: ma });
  await waitFor(() => (stateOnDisk(first).tables.list.find((x) => x.id === roomId) || {}).phase === 'countdown', 'the countdown on disk');
  a.close();
  b.close();
  await first.stop('SIGKILL');

  const second = await startServer(slow, { dataDir });
  t.after(() => second.stop());
  const ra = new Player(second, a.user);
  const rb = new Player(second, b.user);
  t.after(() => [ra, rb].forEach((p) => p.close()));
  // One player back: the countdown's time runs out, but nobody is swept away.
  await ra.connect();
  assert.equal((await ra.login()).Content.RoomId, roomId);
  const since = ra.mark();
  assert.equal((await ra.join(roomId)).StatusCode, 200);
  await new Promise((r) => setTimeout(r, 2000));
  assert.ok(!ra.events.slice(since).some((e) => e.event === 'ON_PLAYER_LEAVE_TABLE' || e.event === 'ON_GAME_STATUS_CHANGE'), 'the table waits');
  const back = Date.now();
  await rb.connect();
  await rb.login();
  assert.equal((await rb.join(roomId)).StatusCode, 200);
  const deal = await ra.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since });
  assert.ok(Date.now() - back < 1000, 'dealt as soon as both are back');
  assert.equal(deal.UserData.filter((u) => u.UserId).length, 2);
});

// Everyone logs in again after a restart and joins the table the login names.
async function comeBack(server, players, roomId) {
  const out = [];
  for (const p of players) {
    const q = new Player(server, p.user);
    await q.connect();
    const login = await q.login();
    assert.equal(login.Content.RoomId, roomId, `${p.user.Name} is sent back`);
    out.push(q);
  }
  const snaps = [];
  for (const q of out) snaps.push((await q.join(roomId)).Content);
  return { players: out, snaps };
}

test('a side show waiting for its answer and a show being turned over both survive a kill', async (t) => {
  const dataDir = tempDir('restart');
  const args = ['--show-ms', '1500'];
  const onDisk = (server, roomId, phase) => waitFor(() => (stateOnDisk(server).tables.list.find((x) => x.id === roomId) || {}).phase === phase, `${phase} on disk`);
  let server = await startServer(args, { dataDir });
  t.after(() => server.stop());
  let [a, b, c] = [await newPlayer(server, 'Asha'), await newPlayer(server, 'Bala'), await newPlayer(server, 'Chetan')];
  const marks = [a, b, c].map((p) => p.mark());
  const { roomId } = await seatAll([a, b, c]);
  await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: marks[1] });
  b.status(roomId, 1, 5, 100);
  await c.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === c.id, { since: marks[2] });
  c.status(roomId, 2, 4, 100);
  let m = a.mark();
  c.status(roomId, 2, 3, 200);
  await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id, { since: m });
  a.status(roomId, 0, 4, 200);
  a.status(roomId, 0, 7, 200);
  await onDisk(server, roomId, 'sideshow');
  [a, b, c].forEach((p) => p.close());
  await server.stop('SIGKILL');

  // Back: the side show still waits for Chetan's answer.
  server = await startServer(args, { dataDir });
  let back = await comeBack(server, [a, b, c], roomId);
  [a, b, c] = back.players;
  assert.equal(back.snaps[2].PotAmount, 800);
  assert.equal(back.snaps[2].UserData.find((u) => u.UserId === a.id).PlayerStatus, 3, 'the request is stored as 3');
  const bm = b.mark();
  c.emit('SIDESHOW_RESPONSE', { UserId: c.id, SitIndex: 2, RoomId: roomId, Status: 8, LastAmount: 200, SideShowUserId: a.id, SideShowSitIndex: 0 });
  await b.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerStatus === 12, { since: bm });
  const loser = await b.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerStatus === 2, { since: bm });
  const left = [a, c].find((p) => p.id !== loser.PlayerUserId);
  await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: bm });
  b.status(roomId, 1, 6, 100);
  await onDisk(server, roomId, 'showing');
  [a, b, c].forEach((p) => p.close());
  await server.stop('SIGKILL');

  // Back again: the show is turned over and paid without anyone acting.
  server = await startServer(args, { dataDir });
  back = await comeBack(server, [a, b, c], roomId);
  t.after(() => back.players.forEach((p) => p.close()));
  const result = await back.players[0].next('ON_RESULT', () => true, { since: 0 });
  assert.deepEqual(result.Users.map((u) => u.UserId).sort(), [b.id, left.id].sort());
  assert.equal(result.Users.reduce((s, u) => s + u.WinAmount, 0), 900);
  let sum = 0;
  for (const p of [a, b, c]) sum += (await silverOf(server, p)).Silver;
  assert.equal(sum, 3 * 1005000, 'every chip accounted for');
});
