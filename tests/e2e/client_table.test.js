'use strict';
// The real headless client at a real devserver table with bots: it is sent
// to its table by the login's RoomId, sits in screen seat 2 with the others
// around it as the server numbers them, follows rounds of status changes,
// turns (its own time out) and results, and after each result every seat
// shows the chips the server counts.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatClient, joinedSeat } = require('./support/seating');
const { bodies, digits, screenSeat } = require('./support/table');

const TIMINGS = ['--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '150', '--countdown-ms', '1500',
  '--deal-ms', '300', '--turn-ms', '6000', '--show-ms', '300', '--result-ms', '1500',
  // Its own turns time out until it can act: it keeps its seat all the same.
  '--idle-rounds', '100'];

test('the client plays rounds at its table and shows the server\'s chips', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 150000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-table') });
  // The account takes a seat first, so the client's login finds it at a table.
  const { account, first, client } = await seatClient(server, 'Tablist');
  try {
    const { join, me } = await joinedSeat(client, account.UserId);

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
