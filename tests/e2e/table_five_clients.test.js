'use strict';
// Five real headless clients playing for themselves (--autoplay, no bots) at
// one devserver table, a plain and a variation table at once. After every
// result each client's screen agrees with the server's own state and so with
// the others: the same players in the same seat order around each local
// player, the pot it counted stake by stake, the winners it names, and every
// seat's chips; the chips of all players plus what the house took stay what
// they were when they sat down. On the way one player writes in the chat and
// another buys him a gift, by their screens' own buttons: every screen shows
// both, and the gift's price is the house's.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatAccounts, startClient, joinedSeat } = require('./support/seating');
const { digits, screenSeat, serverState, tableState } = require('./support/table');

const ROUNDS = 5;
// Seconds each client waits before a press: quick, the rounds are what is tested.
const THINK = '0.3';
const TIMINGS = ['--test-hooks', '--bots', 'off', '--countdown-ms', '2000', '--choose-ms', '4000',
  '--deal-ms', '300', '--turn-ms', '8000', '--show-ms', '300', '--result-ms', '1500',
  // A client whose first turns come before it is up keeps its seat.
  '--idle-rounds', '100'];
const RESULT = 'Server OnShowResult : ';
const POT = 'Result pot : ';

const count = (log, needle) => log.split(needle).length - 1;
// The numbers logged after a prefix, in order.
const logged = (log, prefix) => log.split('\n').filter((l) => l.includes(prefix)).map((l) => Number(l.slice(l.indexOf(prefix) + prefix.length)));
// A popup takes a quarter of a second to open and a press meanwhile is dropped.
const settle = () => new Promise((r) => setTimeout(r, 600));

// After the second result: the first client writes to the table and the
// second buys the first a gift from the first's seat badge.
async function chatAndGift(t, mine) {
  const [a, b] = t.clients;
  const text = `Good luck from ${t.names[0]}`;
  await a.click('Canvas/Chat/ChatButton');
  await settle();
  await a.type('Canvas/Chat/Popup/Box/Input', text);
  await a.click('Canvas/Chat/Popup/Box/Send');
  for (const c of t.clients.slice(1)) await c.waitForLog(`"Message":"${text}"`, `the chat on ${c.dataDir}`, 1, 20000);
  await b.click(`Canvas/Seat${screenSeat(mine[0], mine[1])}/PlayerUI/Gift`);
  await settle();
  await b.click('Canvas/Gifts/Popup/Box/Scroll/Content/1');
  for (const c of t.clients) await c.waitForLog('Server ON_GIFT_UPDATE : ', `the gift on ${c.dataDir}`, 1, 20000);
}

const winnersIn = (message) => message.replace(/ won this round$/, '').split(' and ').sort();

// Five accounts seated at one public table of the type by sockets of their
// own; then a client for each, whose login finds the seat and takes it over.
async function seatFive(server, names, roomType, policies) {
  let start = 0;
  // What they hold before they sit down (the day's bonus came with the login).
  const holding = async (accounts) => {
    const before = await serverState(server);
    start = accounts.reduce((sum, a) => sum + before.accounts[String(a.UserId)].Silver, 0);
  };
  const { roomId, accounts, sockets } = await seatAccounts(server, names, { roomType, beforeSeating: holding });
  const clients = accounts.map((a, i) => startClient(server.port, a, {
    dataDir: tempDir('e2e-five-client'), args: ['--autoplay', policies[i % policies.length], '--autoplay-think', THINK] }));
  return { roomId, accounts, names, sockets, clients, start, ids: accounts.map((a) => String(a.UserId)) };
}

async function playTable(server, t) {
  const { roomId, clients, ids } = t;
  const where = (i) => `${roomId}, client ${ids[i]} (log in ${clients[i].dataDir})`;
  const total = t.start;

  const mine = [];
  for (const [i, c] of clients.entries()) {
    mine.push((await joinedSeat(c, ids[i], `${where(i)}: the join answer`, 60000)).me.SitIndex);
  }
  // Count from the first round dealt with all five clients at the table.
  const first = (await tableState(server, roomId)).table.RoundNo + 1;
  await waitFor(async () => (await tableState(server, roomId)).table.RoundNo >= first, `${roomId}: a round with all five`, 60000, 100);
  await new Promise((r) => setTimeout(r, 300));
  const base = clients.map((c) => count(c.log(), RESULT));
  const names = new Map(t.accounts.map((a, i) => [String(a.UserId), t.names[i]]));

  let compared = 0;
  let social = false;
  let skipUpTo = 0;
  for (let k = 1; compared < ROUNDS; k++) {
    const round = first + k - 1;
    for (const [i, c] of clients.entries()) await waitFor(() => count(c.log(), RESULT) >= base[i] + k, `${where(i)}: result of round ${round}`, 90000, 50);
    const { table } = await tableState(server, roomId);
    // A result that came while the chat and the gift were on their way is
    // not compared: the next deal may have come before the screens are read.
    if (k <= skipUpTo) continue;
    assert.strictEqual(table.LastResult.RoundNo, round, `${roomId}: the server's last result is round ${round}`);
    const winners = table.LastResult.Winners.map((id) => names.get(id)).sort();
    const messages = [];
    for (const [i, c] of clients.entries()) {
      // The pot it counted itself, before the result paid it out.
      const pots = logged(c.log(), POT);
      assert.strictEqual(pots[base[i] + k - 1], table.LastResult.PotAmount, `${where(i)}: the pot of round ${round}`);
      let message = '';
      await waitFor(async () => {
        message = (await c.ask('text Canvas/Message/Text')).text || '';
        return message.endsWith(' won this round');
      }, `${where(i)}: the winners' message`, 3000, 50).catch(() => {});
      assert.deepStrictEqual(winnersIn(message), winners, `${where(i)}: the winners of round ${round}: "${message}"`);
      messages.push(message);
    }
    assert.ok(messages.every((m) => m === messages[0]), `one message on every screen: ${JSON.stringify(messages)}`);

    // Seats in order around each local player, with the server's chips.
    for (const [i, c] of clients.entries()) {
      let wrong = [];
      await waitFor(async () => {
        wrong = [];
        for (const seat of table.Seats) {
          const sc = screenSeat(seat.SitIndex, mine[i]);
          const name = await c.ask(`text Canvas/Seat${sc}/PlayerUI/Plate/Name`);
          const amount = await c.ask(`text Canvas/Seat${sc}/PlayerUI/Plate/Amount`);
          if (seat.UserId === ids[i] && sc !== 2) wrong.push(`the local player in screen seat ${sc}`);
          if (!name.shown || String(name.text).split(' ')[0] !== names.get(seat.UserId)) wrong.push(`screen seat ${sc} named "${name.text}" for ${names.get(seat.UserId)}`);
          if (!amount.shown || digits(amount.text) !== seat.Chips) wrong.push(`screen seat ${sc} (${seat.UserId}) shows "${amount.text}", the server holds ${seat.Chips}`);
        }
        return wrong.length === 0;
      }, 'the seats', 2500, 100).catch(() => {});
      assert.deepStrictEqual(wrong, [], `${where(i)}, round ${round}`);
    }
    const after = (await tableState(server, roomId)).table;
    assert.strictEqual(after.RoundNo, round, `${roomId}: round ${round} compared before the next deal`);
    assert.strictEqual(table.Seats.length, 5, `${roomId}: all five still seated`);
    compared++;
    if (k === 2) {
      await chatAndGift(t, mine);
      social = true;
      skipUpTo = Math.max(...clients.map((c, i) => count(c.log(), RESULT) - base[i]));
    }
    assert.strictEqual(table.Seats.reduce((s, x) => s + x.Chips, 0) + table.HouseTake, total, `${roomId}: all chips plus the house's take after round ${round}`);
  }
  assert.ok(social, 'the chat and the gift went out');
  const { table } = await tableState(server, roomId);
  assert.ok(table.HouseTake > 0, 'the gift was paid to the house');
  return t;
}

test('five autoplaying clients agree with the server and each other at a plain and a variation table', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 280000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-five') });
  const started = Date.now();
  const plain = await seatFive(server, ['Asha', 'Bala', 'Chetan', 'Devi', 'Eshan'], 0, ['cautious', 'random-legal']);
  const variation = await seatFive(server, ['Farah', 'Gopal', 'Hema', 'Indra', 'Jaya'], 1, ['cautious', 'random-legal']);
  try {
    await Promise.all([playTable(server, plain), playTable(server, variation)]);
    const s = await serverState(server);
    const ours = new Set([...plain.ids, ...variation.ids]);
    assert.deepStrictEqual(s.refused.filter((r) => ours.has(r.UserId)), [], 'no request of the clients refused');
    assert.ok(variation.clients.some((c) => c.log().includes('Client SELECT_TABLE_VARIATION : ')), 'a client chose a variation');
    process.stderr.write(`five clients at two tables, ${ROUNDS} rounds each: ${((Date.now() - started) / 1000).toFixed(1)} s\n`);
  } finally {
    await Promise.all([...plain.clients, ...variation.clients].map((c) => c.stop()));
    [...plain.sockets, ...variation.sockets].forEach((p) => p.close());
    await server.stop();
  }
});
