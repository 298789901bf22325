'use strict';
// Accounts and balances survive a restart, even a kill in the middle of a
// round, and the stakes of that round go back to the players who made them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll, web, tempDir, waitFor, stateOnDisk, Player } = require('../testing/helpers');

async function silverOf(server, player) {
  const r = await web(server, 'Login', { LoginType: 1, UserId: player.id, AccountToken: player.user.AccountToken });
  assert.equal(r.body.StatusCode, 200);
  return r.body.Content;
}

test('a kill mid-round keeps the accounts and hands the stakes back', async () => {
  const dataDir = tempDir('restart');
  const first = await startServer([], { dataDir });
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
    const { roomId } = await seatAll([a, b]);
    await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: mb });
    b.status(roomId, 1, 5, 100);
    await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id, { since: ma });
    const during = await silverOf(first, b);
    assert.equal(during.Silver, 1005000 - 200, 'boot and blind taken');
    // The round's stakes have reached the disk: the kill comes mid-round.
    await waitFor(() => {
      const open = stateOnDisk(first).openRounds[roomId];
      return open && open.stakes[b.id] === 200 && open.stakes[a.id] === 100;
    }, 'the stakes on disk');
  } finally {
    if (a) a.close();
    if (b) b.close();
    await first.stop('SIGKILL');
  }

  const second = await startServer([], { dataDir });
  try {
    const ra = await silverOf(second, a);
    const rb = await silverOf(second, b);
    assert.equal(rb.Silver, 1005000, 'boot and blind returned');
    assert.equal(ra.Silver, 1005000 + 10000, 'boot returned, exchange kept');
    assert.equal(ra.Diamonds, 48);
    assert.equal(ra.Name, 'Rani');
    // The daily bonus is not paid again, and the player sits nowhere now.
    const p = new Player(second, ra);
    await p.connect();
    const login = await p.login();
    assert.equal(login.Content.DailyBonus, undefined);
    assert.equal(login.Content.RoomId, undefined);
    assert.equal(login.Content.Silver, 1015000);
    p.close();
  } finally {
    await second.stop();
  }
});
