'use strict';
// The test-only state hook: off by default; with --test-hooks it tells the
// seats and chips of each table, what the house took and the refusals.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll } = require('../testing/helpers');

const stateOf = async (server) => {
  const res = await fetch(`${server.url}/test/state`);
  return { http: res.status, body: res.status === 200 ? await res.json() : null };
};

test('without --test-hooks there is no state to read', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  assert.notEqual((await stateOf(server)).http, 200);
});

test('the state hook shows seats, chips, the house\'s take and refusals', async (t) => {
  const server = await startServer(['--test-hooks', '--countdown-ms', '60000']);
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Anu');
  const b = await newPlayer(server, 'Bhanu');
  t.after(() => [a, b].forEach((p) => p.close()));
  const { roomId, seats } = await seatAll([a, b]);
  const room = { RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0 };

  let s = (await stateOf(server)).body;
  const table = s.tables.find((x) => x.RoomId === roomId);
  assert.ok(table, JSON.stringify(s.tables));
  assert.equal(table.GameStatus, 1);
  assert.deepEqual(table.Seats.map((x) => [x.UserId, x.SitIndex, x.Chips]).sort(),
    [[a.id, seats[a.id], s.accounts[a.id].Silver], [b.id, seats[b.id], s.accounts[b.id].Silver]].sort());
  assert.deepEqual(s.house, { Silver: 0, Gold: 0 });

  // A gift leaves the sender for the house; a refused one is recorded.
  const before = s.accounts[a.id].Silver;
  const gift = { UserId: a.id, SitIndex: seats[a.id], ...room, GiftId: 1, GiftPrice: 100, ReceiversUserId: [b.id], ReceiversSitIndex: [seats[b.id]] };
  assert.equal((await a.request('SEND_GIFT', gift)).StatusCode, 200);
  assert.equal((await a.request('SEND_GIFT', { ...gift, GiftPrice: 1 })).StatusCode, 400);
  s = (await stateOf(server)).body;
  assert.equal(s.accounts[a.id].Silver, before - 100);
  assert.deepEqual(s.house, { Silver: 100, Gold: 0 });
  assert.equal(s.tables.find((x) => x.RoomId === roomId).HouseTake, 100);
  assert.deepEqual(s.refused.map((r) => [r.UserId, r.Event, r.StatusCode]), [[a.id, 'SEND_GIFT', 400]]);
});
