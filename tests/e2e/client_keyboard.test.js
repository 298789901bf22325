'use strict';
// The real headless client at a devserver table with bots, played by keys
// alone (no click) and followed by its narration: its turns are answered
// with H (own cards), S (see) and B (chaal), and the log holds, in order,
// what a player who cannot see the screen needs to hear.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatClient } = require('./support/seating');

const TIMINGS = ['--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '150', '--countdown-ms', '1500',
  '--deal-ms', '300', '--turn-ms', '15000', '--show-ms', '300', '--result-ms', '1500', '--idle-rounds', '100'];

// What a player needs, in this order: the turn, the cards asked for, the
// move made, the round's winner.
const ORDER = [/^Your turn\. Pot \d+\./, /^Your cards/, /^You (see your cards|chaal|play blind|pack)/, / wins? (\d+|the round)$/];
// How many of ORDER the lines hold one after another.
function inOrder(lines) {
  let next = 0;
  for (const l of lines) if (next < ORDER.length && ORDER[next].test(l)) next++;
  return next;
}

const narrated = (log) => log.split('\n').filter((l) => l.includes('Narration : '))
  .map((l) => l.slice(l.indexOf('Narration : ') + 'Narration : '.length));

test('a round played with the keyboard and heard', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 150000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-keyboard') });
  const { first, client } = await seatClient(server, 'Keyboard', { args: ['--narrate'] });
  try {
    await client.waitForLog('JOINROOM Responce : ', 'the join answer', 1, 40000);
    // Tab reaches a control of the table and says what it is.
    // (again while the loading cover still hides the table from a click)
    await waitFor(async () => {
      assert.deepStrictEqual(await client.ask('key Tab'), { ok: true });
      return (await client.ask('selected')).path !== '';
    }, 'a selection', 15000, 300);
    // (the speech of a loaded machine takes its time: the lines wait their turn)
    await waitFor(() => narrated(client.log()).some((l) => / button$/.test(l)), 'the selection said', 40000)
      .catch((e) => { throw new Error(`${e.message}; heard: ${JSON.stringify(narrated(client.log()))}`); });

    // Every turn of ours until a round ends with us still in it: the cards
    // asked for, seen, and a chaal (a blind where seeing is not offered).
    let turnsAnswered = 0;
    await waitFor(async () => {
      const heard = narrated(client.log());
      const turns = heard.filter((l) => l.startsWith('Your turn.')).length;
      if (turns > turnsAnswered) {
        turnsAnswered = turns;
        // The first turn sees and chaals, the next packs, so the round ends.
        for (const key of turns === 1 ? ['H', 'S', 'H', 'B'] : ['H', 'P']) {
          await client.ask(`key ${key}`);
          await new Promise((r) => setTimeout(r, 1300));  // the cards turn up after a second
        }
      }
      return inOrder(heard) === ORDER.length;
    }, 'a round played by keys to its result', 120000, 200).catch((e) => {
      throw new Error(`${e.message}; heard: ${JSON.stringify(narrated(client.log()))}; statuses: ${client.count('Client CHANGE_PLAYER_STATUS : ')}`);
    });

    const heard = narrated(client.log());
    const at = (re) => heard.findIndex((l) => re.test(l));
    assert.ok(at(/^Your cards: .+ of .+s, .+ of .+s, .+ of .+s\./) >= 0 || at(/^Your cards are not seen/) >= 0,
      JSON.stringify(heard));
    // The moves went to the server as the keys pressed them.
    assert.ok(client.count('Client CHANGE_PLAYER_STATUS : ') > 0);
  } finally {
    await client.stop();
    first.close();
    await server.stop();
  }
});
