'use strict';
// The client's action panel and the devserver agree on every move: the same
// situations go to the client's rules (kalvora-tool stakes) and to the
// devserver's table, and the server accepts exactly the moves the panel
// offers. Situations are drawn from a seeded generator, so a failure repeats.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const path = require('node:path');
const { Table, Seat } = require(path.join(__dirname, '../../devserver/src/table'));
const { Random } = require(path.join(__dirname, '../../devserver/src/random'));

const tool = process.env.KALVORA_TOOL;

function client() {
  const child = spawn(tool, ['stakes'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => waiting.shift()(JSON.parse(l)));
  return {
    ask: (situation) =>
      new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify(situation) + '\n');
      }),
    close: () => child.stdin.end(),
  };
}

// The devserver's verdict on one move, on a fresh table in the turn of the
// local seat. What follows an accepted move (the next turn, a showdown, the
// side-show question) is not judged here and goes nowhere.
function serverAccepts(sit, status, amount) {
  const ctx = {
    rng: new Random(1),
    log: { info() {}, error() {} },
    store: { changed() {}, state: { openRounds: {} } },
    opts: {},
  };
  const t = new Table(ctx, { id: 't1', type: 0, boot: sit.Boot, currency: 0 });
  t.status = 2;
  t.phase = 'turn';
  t.variation = sit.Variation;
  let me = null;
  for (const x of sit.Seats) {
    const s = new Seat(x.Sit, { id: x.Id, isBot: true, bot: { chips: x.Chips } });
    s.inRound = true;
    s.packed = x.Packed;
    s.seen = x.Seen;
    s.status = x.Status;
    s.lastAmount = x.Last;
    s.blindCount = x.Blinds;
    t.seats[x.Sit] = s;
    if (x.Sit === sit.Me) me = s;
  }
  t.current = me;
  for (const k of ['advance', 'statusChange', 'showdown', 'finishSolo', 'askSideShow', 'broadcast', 'setTimer']) t[k] = () => {};
  return t.act(me, status, amount) === null;
}

function situation(rng) {
  const pick = (list) => list[Math.floor(rng.next() * list.length)];
  const boot = pick([10, 100]);
  const amounts = [boot, 2 * boot, 4 * boot, 75, 63 * boot, 64 * boot, 65 * boot, 127 * boot, 128 * boot, 129 * boot, 640 * boot, 1279, 1280];
  const chips = [0, 5, 15, 20, 40, 100, 150, 1000, 2558, 5000, 100000, 10000000];
  const sits = [0, 1, 2, 3, 4].filter(() => rng.next() < 0.7);
  if (sits.length < 2) sits.splice(0, sits.length, 1, 3);
  const meSit = pick(sits);
  const seats = sits.map((sit) => {
    const packed = sit !== meSit && rng.next() < 0.25;
    if (packed) return { Sit: sit, Id: `u${sit}`, Status: 2, Last: 0, Seen: rng.next() < 0.5, Packed: true, Chips: pick(chips), Blinds: 0 };
    const kind = pick(['boot', 'blind', 'chaal', 'seenBoot']);
    const seen = kind === 'chaal' || kind === 'seenBoot';
    const status = kind === 'blind' ? 5 : kind === 'chaal' ? 3 : 1;
    const last = status === 1 ? boot : pick(amounts);
    const blinds = seen ? Math.floor(rng.next() * 5) : status === 5 ? 1 + Math.floor(rng.next() * 3) : 0;
    return { Sit: sit, Id: `u${sit}`, Status: status, Last: last, Seen: seen, Packed: false, Chips: pick(chips), Blinds: blinds };
  });
  if (seats.filter((s) => !s.Packed).length < 2) seats.forEach((s) => Object.assign(s, s.Packed ? { Packed: false, Status: 1, Last: boot, Seen: false } : {}));
  return { Boot: boot, Variation: pick([0, 0, 0, 13, 4]), Me: meSit, Seats: seats };
}

test('the devserver accepts exactly the moves the client offers', { skip: !tool && 'KALVORA_TOOL not set' }, async () => {
  const rng = new Random(20261224);
  const c = client();
  let offeredBets = 0;
  let refusedTried = 0;
  try {
    for (let n = 0; n < 1500; n++) {
      const sit = situation(rng);
      const answer = await c.ask(sit);
      assert.ok(answer.Moves, JSON.stringify(answer));
      const S = answer.Stake;
      const offered = new Set(answer.Moves.map(([st, a]) => (st === 4 ? '4' : `${st}:${a}`)));
      const tried = new Set(['2:0', '4']);
      for (const st of [3, 5, 6, 7]) for (const a of [S, 2 * S, S - 1, S + 1, 0, 3 * S]) tried.add(`${st}:${a}`);
      for (const key of offered) tried.add(key);
      for (const key of tried) {
        const [st, a] = key === '4' ? [4, S] : key.split(':').map(Number);
        const accepted = serverAccepts(sit, st, a);
        const want = offered.has(key);
        assert.equal(accepted, want, `move ${key} (stake ${S}) ${want ? 'offered' : 'not offered'} but ${accepted ? 'accepted' : 'refused'} in ${JSON.stringify(sit)}`);
        if (want && st !== 2 && st !== 4) offeredBets++;
        if (!want) refusedTried++;
      }
    }
  } finally {
    c.close();
  }
  // The situations reach both sides of every rule.
  assert.ok(offeredBets > 1000 && refusedTried > 1000, `${offeredBets} offered, ${refusedTried} refused`);
});
