'use strict';
// The stake rules and the hand ranking, case by case.

const test = require('node:test');
const assert = require('node:assert/strict');
const stakes = require('../src/stakes');

function seats(list) {
  const s = new Array(5).fill(null);
  for (const [i, fields] of list) s[i] = { sitIndex: i, playing: true, seen: false, status: 1, lastAmount: 10, ...fields };
  return s;
}

test('stake of the next blind or chaal', () => {
  const cases = [
    // [previous player's status and amount, this player seen?, expected stake]
    [{ status: 3, lastAmount: 100 }, false, 50, 'blind after a chaal of 100'],
    [{ status: 5, lastAmount: 50 }, true, 100, 'seen after a blind of 50'],
    [{ status: 3, lastAmount: 100 }, true, 100, 'seen after seen'],
    [{ status: 1, lastAmount: 10 }, false, 10, 'blind after the boot'],
    [{ status: 1, lastAmount: 10 }, true, 20, 'seen after the boot'],
    [{ status: 3, lastAmount: 101 }, false, 50, 'halves round towards zero'],
    [{ status: 6, lastAmount: 40 }, true, 40, 'other statuses: the amount itself'],
  ];
  for (const [prev, seen, want, why] of cases) {
    const s = seats([[0, prev], [2, { seen }]]);
    assert.equal(stakes.stakeFor(s, s[2]), want, why);
  }
  // A previous player who staked nothing passes the reference to the one before him.
  const s = seats([[0, { status: 5, lastAmount: 40 }], [1, { status: 4, lastAmount: 0 }], [3, { seen: true }]]);
  assert.equal(stakes.stakeFor(s, s[3]), 80);
  // Packed and empty seats are skipped, wrapping round.
  const w = seats([[1, { seen: false }], [3, { playing: false, status: 2, lastAmount: 0 }], [4, { status: 3, lastAmount: 60 }]]);
  assert.equal(stakes.prePlaying(w, w[1]), w[4]);
  assert.equal(stakes.nextPlaying(w, 1), w[4]);
  assert.equal(stakes.nextPlaying(w, 4), w[1]);
  assert.equal(stakes.stakeFor(w, w[1]), 30);
});

test('raises: the double while the stake is under the limit', () => {
  assert.equal(stakes.allowedBet(1279, 2558, true, 10), true);
  assert.equal(stakes.allowedBet(1280, 2560, true, 10), false, 'seen limit 128 boots');
  assert.equal(stakes.allowedBet(1280, 1280, true, 10), true);
  assert.equal(stakes.allowedBet(639, 1278, false, 10), true);
  assert.equal(stakes.allowedBet(640, 1280, false, 10), false, 'blind limit 64 boots');
  assert.equal(stakes.allowedBet(100, 150, true, 10), false);
  assert.equal(stakes.allowedBet(100, 300, true, 10), false);
  assert.equal(stakes.allowedBet(0, 0, true, 10), false);
  assert.equal(stakes.allowedBet(100, 100.5, true, 10), false);
});

test('the better hand wins; ties share, except against the player who asked', () => {
  const h = (point, luck = point / 20000) => ({ point, luck });
  const p = (id, hand) => ({ id, hand });
  const a = p('a', h(3741));
  const b = p('b', h(3730));
  const c = p('c', h(3741));
  assert.deepEqual(stakes.winners([a, b]), [a]);
  assert.deepEqual(stakes.winners([b, a, c]), [a, c], 'equal best hands share');
  assert.deepEqual(stakes.winners([a, c], a), [c], 'the player who asked for the show loses a tie');
  assert.deepEqual(stakes.winners([a, b], a), [a]);
  // Equal points with different luck (Teen pe Teen's first card) are not a tie.
  const x = p('x', h(5000, 1.0769));
  const y = p('y', h(5000, 0.1538));
  assert.deepEqual(stakes.winners([y, x]), [x]);
  assert.equal(stakes.compare(h(-150, 0), h(16906, 0.9)), -1, 'negative points (Muflis A-A-A) rank last');
});
