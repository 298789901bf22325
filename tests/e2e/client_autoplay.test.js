'use strict';
// The real headless client playing for itself (--autoplay cautious) at real
// devserver tables with bots, a plain table and a variation table at once:
// ten rounds each without a refused move, choosing the variation whenever it
// deals, and after every result every seat on its screen shows the chips the
// server holds for that player (read from the server's own state, not from
// what it told the client).

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatClient, joinedSeat } = require('./support/seating');
const { bodies, digits, screenSeat, tableState } = require('./support/table');

const ROUNDS = 10;
// The account is seated before its client has started: on a slow machine it
// misses turns meanwhile, which must not cost it the seat.
const TIMINGS = ['--test-hooks', '--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '100',
  '--countdown-ms', '1500', '--choose-ms', '4000', '--deal-ms', '300', '--turn-ms', '8000',
  '--show-ms', '300', '--result-ms', '1000', '--idle-rounds', '100'];

const RESULT = 'Server OnShowResult : ';
const STATUS = 'Server ONUPDATEGAMESTATUS : ';
const CHOICE = 'Client SELECT_TABLE_VARIATION : ';

// A new account seated at a public table of the type, and its client playing
// for itself.
const seatPlayer = (server, name, roomType) => seatClient(server, name, {
  roomType, dataDir: tempDir('e2e-autoplay-client'), args: ['--autoplay', 'cautious', '--autoplay-think', '0.4'] });

// Ten results; after each, while the next round counts down, every seat of
// the client's screen against the server's seats.
async function playRounds(server, seated) {
  try {
    return await playRoundsAt(server, seated);
  } catch (e) {
    e.message += ` (client log in ${seated.client.dataDir})`;
    throw e;
  }
}

async function playRoundsAt(server, { account, client, roomId }) {
  const uid = String(account.UserId);
  const mine = (await joinedSeat(client, uid)).me.SitIndex;
  let compared = 0;
  for (let round = 1; round <= ROUNDS; round++) {
    await client.waitForLog(RESULT, `${roomId}: result ${round}`, round, 60000);
    // The server's side of the same moment: the result paid, the next deal not yet made.
    let state;
    await waitFor(async () => {
      state = (await tableState(server, roomId)).table;
      return state && state.GameStatus === 1;
    }, `${roomId}: the countdown after result ${round}`, 15000);
    // The client's chips arrive after the result (the payout's chip update).
    const shown = async () => {
      const out = [];
      for (const seat of state.Seats) {
        const c = screenSeat(seat.SitIndex, mine);
        if (seat.UserId === uid) assert.strictEqual(c, 2, 'the local player sits in screen seat 2');
        const t = await client.ask(`text Canvas/Seat${c}/PlayerUI/Plate/Amount`);
        out.push({ c, seat, text: t.shown ? t.text : '(not shown)', ok: t.ok && t.shown && digits(t.text) === seat.Chips });
      }
      return out;
    };
    let last = [];
    try {
      await waitFor(async () => {
        last = await shown();
        return last.every((x) => x.ok);
      }, 'the seats', 2000, 100);
    } catch {
      /* reported below with what each seat showed */
    }
    const after = (await tableState(server, roomId)).table;
    assert.strictEqual(after.RoundNo, state.RoundNo, `${roomId}: round ${round} was compared before the next deal`);
    for (const x of last)
      assert.ok(x.ok, `${roomId}, result ${round}: screen seat ${x.c} (${x.seat.UserId}) shows ${x.text}, the server holds ${x.seat.Chips}`);
    compared++;
  }
  return { uid, compared };
}

test('the autoplaying client plays ten rounds at a plain and at a variation table', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 280000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-autoplay') });
  const plain = await seatPlayer(server, 'Plainplay', 0);
  const variation = await seatPlayer(server, 'Varplay', 1);
  try {
    const results = await Promise.all([playRounds(server, plain), playRounds(server, variation)]);
    for (const r of results) assert.strictEqual(r.compared, ROUNDS);

    const { all } = await tableState(server, plain.roomId);
    assert.deepStrictEqual(all.refused.filter((r) => results.some((x) => x.uid === r.UserId)), [],
      `no move of the clients refused (client logs in ${plain.client.dataDir} and ${variation.client.dataDir})`);
    for (const c of [plain.client, variation.client]) {
      const moves = bodies(c.log(), 'Client CHANGE_PLAYER_STATUS : ');
      assert.ok(moves.length >= ROUNDS, `the client made its own moves: ${moves.length}`);
      assert.ok(!c.log().includes('Low Chips!'));
    }

    // Every deal of its own on the variation table was chosen by the client,
    // and the next round was dealt with its choice.
    const vlog = variation.client.log();
    const choices = bodies(vlog, CHOICE);
    assert.ok(choices.length >= 1, 'the client dealt and chose at least once in ten rounds');
    const lines = vlog.split('\n');
    let pending = null;
    let checked = 0;
    for (const l of lines) {
      if (l.includes(CHOICE)) pending = JSON.parse(l.slice(l.indexOf(CHOICE) + CHOICE.length));
      else if (pending && l.includes(STATUS)) {
        const s = JSON.parse(l.slice(l.indexOf(STATUS) + STATUS.length));
        if (s.GameStatus !== 2) continue;
        assert.strictEqual(s.VariationType, pending.VariationType, 'the round is dealt with the variation chosen');
        pending = null;
        checked++;
      }
    }
    assert.ok(checked >= 1, 'a chosen variation was dealt');
    assert.strictEqual(bodies(plain.client.log(), CHOICE).length, 0, 'no choice on the plain table');
  } finally {
    await Promise.all([plain.client.stop(), variation.client.stop()]);
    plain.first.close();
    variation.first.close();
    await server.stop();
  }
});
