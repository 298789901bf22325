'use strict';
// The real headless client at a real devserver table with bots: it is sent
// to its table by the login's RoomId, sits in screen seat 2 with the others
// around it as the server numbers them, follows rounds of status changes,
// turns (its own time out) and results, and after each result every seat
// shows the chips the server counts.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, signUp, Player, tempDir } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');

const TIMINGS = ['--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '150', '--countdown-ms', '1500',
  '--deal-ms', '300', '--turn-ms', '6000', '--show-ms', '300', '--result-ms', '1500',
  // Its own turns time out until it can act: it keeps its seat all the same.
  '--idle-rounds', '100'];

// Every body the client logged after a prefix, parsed.
function bodies(log, prefix) {
  const out = [];
  for (const line of log.split('\n')) {
    const at = line.indexOf(prefix);
    if (at < 0) continue;
    try {
      out.push(JSON.parse(line.slice(at + prefix.length)));
    } catch {
      /* a line cut by the log's length limit */
    }
  }
  return out;
}

const digits = (text) => Number(String(text).replace(/[^0-9]/g, ''));
const screenSeat = (sit, mine) => (((sit - mine + 2) % 5) + 5) % 5;

test('the client plays rounds at its table and shows the server\'s chips', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 150000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-table') });
  const account = await signUp(server, 'Tablist');
  // The account takes a seat first, so the client's login finds it at a table.
  const first = new Player(server, account);
  await first.connect();
  assert.strictEqual((await first.login()).StatusCode, 200);
  const { RoomId } = await first.requestTable(0, 100);
  assert.strictEqual((await first.join(RoomId)).StatusCode, 200);

  process.env.KALVORA_ACCOUNT_TOKEN = account.AccountToken;
  const client = new Client(server.port, { args: ['--login', String(account.UserId)] }).start();
  try {
    await client.waitForLog('JOINROOM Responce : ', 'the join answer', 1, 40000);
    const join = bodies(client.log(), 'JOINROOM Responce : ')[0];
    assert.strictEqual(join.StatusCode, 200, JSON.stringify(join));
    const me = join.Content.UserData.find((u) => u.UserId === String(account.UserId));
    assert.ok(me, 'the local player is in the snapshot');

    // Three results, each followed by the next round's countdown.
    for (let round = 1; round <= 3; round++) {
      await client.waitForLog('Server OnShowResult : ', `result ${round}`, round, 60000);
      await waitFor(() => bodies(client.log(), 'Server ONUPDATEGAMESTATUS : ').filter((b) => b.GameStatus === 1).length >= round,
        `the countdown after result ${round}`, 20000);
      const status = bodies(client.log(), 'Server ONUPDATEGAMESTATUS : ').filter((b) => b.GameStatus === 1)[round - 1];
      const seated = status.UserData.filter((u) => u.UserId);
      assert.ok(seated.length >= 2, `others sit with the player: ${JSON.stringify(status.UserData)}`);
      for (const u of seated) {
        const c = screenSeat(u.SitIndex, me.SitIndex);
        if (u.UserId === String(account.UserId)) assert.strictEqual(c, 2);
        const shown = await client.ask(`text Canvas/Seat${c}/PlayerUI/Plate/Amount`);
        assert.ok(shown.ok && shown.shown, `seat ${c}: ${JSON.stringify(shown)}`);
        assert.strictEqual(digits(shown.text), u.PlayerChips, `round ${round}, screen seat ${c} (${u.UserId}) shows ${shown.text}`);
        // The seat holds the player the server put in that seat number.
        const name = await client.ask(`text Canvas/Seat${c}/PlayerUI/Plate/Name`);
        const record = bodies(client.log(), 'Server ON_PLAYER_JOIN_TABLE : ').concat(join.Content.UserData)
          .find((r) => r.UserId === u.UserId);
        if (record) assert.ok(record.PlayerName.startsWith(name.text.split(' ')[0]) && name.text, `screen seat ${c}: ${name.text} for ${record.PlayerName}`);
      }
    }
    const log = client.log();
    assert.ok(log.includes('Server ONTURNCHANGE : '), 'turns reached the table');
    assert.ok(!log.includes('sitIndex vado player nathi madto'), 'every status entry found its seat');
  } finally {
    await client.stop();
    first.close();
    await server.stop();
  }
});
