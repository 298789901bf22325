'use strict';
// One trial of each fault with three real autoplaying clients at one table
// (scripts/faults runs them by the fifty): the devserver killed mid-round and
// restarted, one client's transport closed, one client stopped for longer
// than a turn, one client's network cut for 10 s. After each, every client is
// back at the table the server has it at (or in the lobby where the server
// dropped it) showing the server's balance, and no chip is missing.

const test = require('node:test');
const assert = require('node:assert');

const { FaultRig } = require('./support/faults');
const { CLIENT } = require('./support/client');

test('every client recovers from each fault with its chips', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 170000 }, async (t) => {
  const rig = await new FaultRig({ players: 3 }).start();
  t.after(() => rig.stop());

  const restart = await rig.restart();
  assert.ok(restart.reseat.every((ms) => typeof ms === 'number'), `every client joined again: ${restart.reseat}`);
  const places = await rig.recovered();
  assert.deepStrictEqual(places.map((p) => p.where), ['table', 'table', 'table'], 'the restored table seats everyone');
  assert.ok(places.every((p) => p.room === rig.roomId), 'at the same table');
  t.diagnostic(`restart: seated again after ${restart.reseat.join(', ')} ms`);

  const closed = await rig.forceClose(0);
  assert.strictEqual(typeof closed.reseat[0], 'number', 'the closed client joined again');
  await rig.recovered();

  await rig.stopAndResume(1);
  await rig.recovered();

  // Cut for 10 s, the client may have lost its seat: then it is in the lobby.
  await rig.cutNetwork(2);
  const after = await rig.recovered();
  assert.deepStrictEqual(after.slice(0, 2).map((p) => p.where), ['table', 'table']);
  t.diagnostic(`cut: client 2 ends at the ${after[2].where}`);
});
