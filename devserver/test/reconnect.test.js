'use strict';
// Dropping out and coming back, time-outs, and a second login elsewhere.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll, Player } = require('../testing/helpers');

test('a player who drops mid-round logs in again, gets his room and the snapshot, and plays on', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Anil');
  const b = await newPlayer(server, 'Bina');
  t.after(() => [a, b].forEach((p) => p.close()));
  const mb = b.mark();
  const { roomId } = await seatAll([a, b]);
  const deal = await b.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since: mb });
  await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: mb });

  b.close();
  await new Promise((r) => setTimeout(r, 100));
  const back = new Player(server, b.user);
  t.after(() => back.close());
  await back.connect();
  const login = await back.login();
  assert.equal(login.StatusCode, 200);
  assert.equal(login.Content.RoomId, roomId);
  const snap = await back.join(roomId);
  assert.equal(snap.StatusCode, 200);
  assert.equal(snap.Content.GameStatus, 2);
  assert.equal(snap.Content.CurrentPlayerSitIndex, 1);
  assert.equal(snap.Content.PotAmount, 200);
  assert.ok(snap.Content.Timer >= 0 && snap.Content.Timer < 8);
  const me = snap.Content.UserData.find((u) => u.UserId === b.id);
  assert.deepEqual(me.Cards, deal.PlayerCards, 'his own cards come back');
  assert.equal(me.PlayerStatus, 1);
  const other = snap.Content.UserData.find((u) => u.UserId === a.id);
  assert.equal(other.Cards, undefined, 'nobody else sees them');

  const ma = a.mark();
  back.status(roomId, 1, 5, 100);
  const turn = await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id, { since: ma });
  assert.deepEqual([turn.LastPlayerId, turn.LastPlayerStatus, turn.LastPlayerAmount], [b.id, 5, 100]);
});

test('a turn that runs out packs the player (status 10)', async (t) => {
  const server = await startServer(['--turn-ms', '400']);
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Arun');
  const b = await newPlayer(server, 'Bhavna');
  t.after(() => [a, b].forEach((p) => p.close()));
  const ma = a.mark();
  await seatAll([a, b]);
  const turn = await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: ma });
  const timedOut = await a.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === b.id, { since: ma });
  assert.equal(timedOut.PlayerStatus, 10);
  assert.equal(timedOut.PlayerLastAmount, 0);
  assert.equal(turn.CurrentPlayerSitIndex, 1);
  const result = await a.next('ON_RESULT', () => true, { since: ma });
  assert.deepEqual(result.Users.map((u) => [u.UserId, u.WinAmount]), [[a.id, 200]]);
});

test('logging in elsewhere logs the older connection out', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Amit');
  t.after(() => a.close());
  const m = a.mark();
  const gone = new Promise((r) => a.socket.once('disconnect', r));
  const second = new Player(server, a.user);
  t.after(() => second.close());
  await second.connect();
  assert.equal((await second.login()).StatusCode, 200);
  const note = await a.next('ON_UNAUTHORIZED_LOGIN', () => true, { since: m });
  assert.equal(typeof note.Message, 'string');
  await gone;
  // The new connection is the account's now.
  assert.equal((await second.request('GET_PLAYER_INFO', { UserId: a.id })).StatusCode, 200);
});
