'use strict';
// The real headless client at a devserver table with bots; the devserver is
// killed mid-round and started again on the same port and data folder. The
// client reconnects, its login's RoomId sends it back to its table, the join
// rebuilds it (seats, pot, turn) and every seat shows the server's chips;
// the round goes on to its result. The time from the server being back to
// the client seated again is printed.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir, waitFor, stateOnDisk } = require('../../devserver/testing/helpers');
const { CLIENT } = require('./support/client');
const { seatClient } = require('./support/seating');
const { bodies, digits, screenSeat } = require('./support/table');

const TIMINGS = ['--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '400', '--countdown-ms', '1500',
  '--deal-ms', '300', '--turn-ms', '8000', '--show-ms', '300', '--result-ms', '1500', '--idle-rounds', '100'];

test('killed mid-round and restarted, the server gets the client back to its table', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 150000 }, async (t) => {
  const dataDir = tempDir('e2e-restart');
  let server = await startServer(TIMINGS, { dataDir });
  const port = server.port;
  t.after(() => server.stop());
  const { uid, first, client, roomId: RoomId } = await seatClient(server, 'Phoenix');
  t.after(() => client.stop());
  t.after(() => first.close());
  await client.waitForLog('JOINROOM Responce : ', 'the join answer', 1, 40000);

  // Mid-round, as the disk has it: a turn with chips in the pot.
  const saved = await waitFor(() => {
    const s = stateOnDisk(server);
    const table = s.tables && s.tables.list.find((x) => x.id === RoomId);
    return table && table.phase === 'turn' && table.pot > 0 && table.seats.length >= 2 ? { table, silver: s.users[uid].Silver } : null;
  }, 'a turn under way on disk', 60000);
  await server.stop('SIGKILL');
  const joinsBefore = client.count('JOINROOM Responce : ');

  server = await startServer([...TIMINGS, '--port', String(port)], { dataDir });
  const back = Date.now();
  await client.waitForLog('JOINROOM Responce : ', 'the join after the restart', joinsBefore + 1, 30000);
  const join = bodies(client.log(), 'JOINROOM Responce : ')[joinsBefore];
  const seatedAfter = Date.now() - back;
  t.diagnostic(`seated again ${seatedAfter} ms after the server was back`);
  assert.strictEqual(join.StatusCode, 200, JSON.stringify(join));
  const snap = join.Content;
  assert.strictEqual(snap.RoomId, RoomId);
  assert.strictEqual(client.log().split('LOGIN Responce: ').pop().includes(`"RoomId":"${RoomId}"`), true, 'the login named the table');

  // The round saved is the round restored: same seats, pot and turn, and the
  // player's balance is where the kill left it.
  assert.strictEqual(snap.GameStatus, 2);
  assert.ok(snap.PotAmount >= saved.table.pot, `pot ${snap.PotAmount}, saved ${saved.table.pot}`);
  assert.deepStrictEqual(snap.UserData.map((u) => [u.SitIndex, u.UserId]).sort(), saved.table.seats.map((s) => [s.sit, s.id]).sort());
  const me = snap.UserData.find((u) => u.UserId === uid);
  assert.ok(me, 'the local player is in the snapshot');
  const staked = saved.table.seats.find((s) => s.id === uid).staked;
  assert.ok(me.PlayerChips <= saved.silver && me.PlayerChips + staked >= saved.silver, `chips ${me.PlayerChips}, saved ${saved.silver}`);

  // The table is rebuilt from the snapshot: the local player in screen seat 2
  // with his chips, every other seat holding its player, the pot shown.
  await waitFor(async () => {
    const shown = await client.ask('text Canvas/Seat2/PlayerUI/Plate/Amount');
    return shown.ok && shown.shown && digits(shown.text) === me.PlayerChips;
  }, 'the local seat showing the snapshot\'s chips', 10000);
  for (const u of snap.UserData) {
    const shown = await client.ask(`text Canvas/Seat${screenSeat(u.SitIndex, me.SitIndex)}/PlayerUI/Plate/Name`);
    assert.ok(shown.ok && shown.shown && shown.text && u.PlayerName.startsWith(shown.text.split(' ')[0]), `${u.PlayerName}: ${JSON.stringify(shown)}`);
  }
  await waitFor(async () => {
    const pots = [snap.PotAmount, ...bodies(client.log(), 'Server ONTURNCHANGE : ').map((b) => b.PotAmount)];
    const shown = await client.ask('text Canvas/Pot/Pile/Plate/Amount');
    return shown.ok && pots.includes(digits(shown.text));
  }, 'the pot shown', 10000);

  // The round carries on to its result; at the next countdown every seat
  // shows the chips the server counts.
  const counted = bodies(client.log(), 'Server ONUPDATEGAMESTATUS : ').length;
  await waitFor(() => bodies(client.log(), 'Server ONUPDATEGAMESTATUS : ').slice(counted).some((b) => b.GameStatus === 1),
    'the countdown after the restored round', 90000);
  assert.ok(client.count('Server OnShowResult : ') > 0, 'the restored round had its result');
  const status = bodies(client.log(), 'Server ONUPDATEGAMESTATUS : ').slice(counted).find((b) => b.GameStatus === 1);
  for (const u of status.UserData.filter((x) => x.UserId)) {
    const c = screenSeat(u.SitIndex, me.SitIndex);
    await waitFor(async () => {
      const shown = await client.ask(`text Canvas/Seat${c}/PlayerUI/Plate/Amount`);
      return shown.ok && shown.shown && digits(shown.text) === u.PlayerChips;
    }, `screen seat ${c} showing ${u.PlayerChips}`, 5000);
  }
  const mine = status.UserData.find((u) => u.UserId === uid);
  assert.strictEqual(mine.PlayerChips, stateOnDisk(server).users[uid].Silver, 'the server\'s balance');
});
