'use strict';
// The real headless client in the lobby against the devserver: a guest spins
// the daily wheel with its free spin and the balance the slot names grows by
// its amount, on the server and on the screen; then it watches a house video
// to its end for the first reward slot and is paid, and closes the next video
// early and is paid nothing.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, stateOnDisk } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');
const { shown } = require('./support/lobby');

const skip = !CLIENT && 'KALVORA_CLIENT not set';
const WHEEL = 'Canvas/SpinWheel/Popup/Box';
const PANEL = 'Canvas/RewardsAds/Popup/Box';

function account(server, name) {
  return Object.values(stateOnDisk(server).users).find((u) => u.Name === name);
}

async function text(client, path) {
  const r = await client.ask(`text ${path}`);
  return r.ok ? r.text : null;
}

test('a guest spins the wheel onto its slot and is paid, then watches a video to the end and closes one early', { skip, timeout: 150000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = new Client(server.port).start();
  t.after(() => client.stop());

  await client.waitForLog('loaded "Login"', 'the sign-in screen');
  await client.click('Canvas/NormalLogin/Guest');
  await client.waitForLog('loaded "Avatar"', 'the profile editor');
  await client.type('Canvas/Form/Name', 'Spin Guest');
  await client.click('Canvas/Form/Ok');
  await client.waitForLog('loaded "HomeScene"', 'the lobby');
  const login = await waitFor(() => /LOGIN Responce: (\{[^\n]*\})/.exec(client.log()), 'the socket login', 30000);
  const content = JSON.parse(login[1]).Content;
  const slot = content.SpinResult;
  const prize = content.SpinOptions[slot];
  assert.strictEqual(content.SpinCount, 1, 'a free spin a day');

  // The wheel, its free spin onto the slot the login named. The balances
  // before are the login's (the state file may not hold its daily bonus yet).
  const before = { Silver: content.Silver, Diamonds: content.Diamonds, Spin: { Count: content.SpinCount } };
  await client.click('Canvas/Features/Spin');
  await waitFor(() => shown(client, `${WHEEL}/Title`), 'the wheel');
  await new Promise((r) => setTimeout(r, 600));
  await client.click(`${WHEEL}/Free`);
  await client.waitForLog('Client GET_SPIN_REWARD', 'the claim as the wheel starts');
  const field = ['Silver', 'Diamonds'][prize.Type];
  await waitFor(() => {
    const u = account(server, 'Spin Guest');
    if (!u) return false;
    if (prize.Type === 2) return u.Spin.Count === before.Spin.Count - 1 + prize.Value;
    return u[field] === before[field] + prize.Value;
  }, `the server paying slot ${slot} (${JSON.stringify(prize)})`, 20000);
  const after = account(server, 'Spin Guest');
  // The wheel shows the paid balances once its win has played.
  const shownLabel = prize.Type === 1 ? `${WHEEL}/Diamonds/Amount` : `${WHEEL}/Chips/Amount`;
  const expected = String(prize.Type === 1 ? after.Diamonds : after.Silver);
  await waitFor(async () => (await text(client, shownLabel)) === expected, `the wheel showing ${expected}`, 20000);
  await client.click(`${WHEEL}/Back`, 20000);
  await waitFor(async () => !(await shown(client, `${WHEEL}/Title`)), 'the wheel closed');

  // The video rewards: the first slot's video watched to its end pays it.
  await client.click('Canvas/Features/FreeChips');
  await waitFor(() => shown(client, `${PANEL}/Title`), 'the reward panel');
  await new Promise((r) => setTimeout(r, 600));
  await waitFor(async () => (await text(client, `${PANEL}/Row/Slot0/Collect/Label`)) === 'Collect', 'a video loaded');
  const silver = after.Silver;
  await client.click(`${PANEL}/Row/Slot0/Collect`);
  await waitFor(() => shown(client, 'HouseAdOverlay/Top/Countdown'), 'the house video');
  await waitFor(async () => (await text(client, 'HouseAdOverlay/Top/Countdown')) === 'Reward earned!', 'the video to its end', 15000);
  await waitFor(() => account(server, 'Spin Guest').Silver === silver + 2000, 'the first slot paid', 15000);
  await client.click('HouseAdOverlay/Top/Close');
  await waitFor(async () => (await text(client, `${PANEL}/Row/Slot0/Collect/Label`)) === 'Collected', 'the slot collected', 15000);
  const rewardCalls = client.count('Reward API Fire');
  assert.strictEqual(rewardCalls, 1);

  // The next one closed after a second and a half pays nothing.
  await waitFor(async () => (await text(client, `${PANEL}/Row/Slot1/Collect/Label`)) === 'Collect', 'the next video loaded');
  await client.click(`${PANEL}/Row/Slot1/Collect`);
  await waitFor(() => shown(client, 'HouseAdOverlay/Top/Countdown'), 'the next house video');
  await new Promise((r) => setTimeout(r, 1500));
  await client.click('HouseAdOverlay/Top/Close');
  await waitFor(async () => !(await shown(client, 'HouseAdOverlay/Top/Countdown')), 'the video gone');
  await new Promise((r) => setTimeout(r, 2000));
  const end = account(server, 'Spin Guest');
  assert.strictEqual(end.Silver, silver + 2000, 'nothing more paid');
  assert.strictEqual(end.Ad.Count, 1, 'one slot collected');
  assert.strictEqual(client.count('Reward API Fire'), rewardCalls, 'no reward asked for');
  assert.strictEqual(await text(client, `${PANEL}/Row/Slot1/Collect/Label`), 'Collect');
});
