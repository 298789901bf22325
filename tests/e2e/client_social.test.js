'use strict';
// Two real headless clients at one devserver table, each driven as a person
// drives it: A writes in the chat, B answers privately from A's profile, A
// buys B a gift from B's gift badge, tips the dealer a heart and hires
// another dealer. Each screen
// shows the other's bubble and log line, B's the gift on its own seat, and
// on both screens A's seat shows the chips the server counts after the gift
// and the tip.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatClient, joinedSeat } = require('./support/seating');
const { bodies, digits, screenSeat, tableState } = require('./support/table');

// No bots, and a countdown long enough that no round starts meanwhile.
const TIMINGS = ['--bots', 'off', '--countdown-ms', '600000', '--test-hooks'];

// The account seated at the table (or at a new one), its client at its seat.
async function seatPlayer(server, name, roomId) {
  const seated = await seatClient(server, name, { roomId });
  const { me } = await joinedSeat(seated.client, seated.uid, `${name}'s join answer`);
  return { ...seated, id: seated.uid, sit: me.SitIndex };
}

// A popup takes a quarter of a second to open, and a press meanwhile is
// dropped (as on the phone): wait as a person would.
const settle = () => new Promise((r) => setTimeout(r, 600));

async function chipsOnScreen(client, seat) {
  const r = await client.ask(`text Canvas/Seat${seat}/PlayerUI/Plate/Amount`);
  return r.ok && r.shown ? digits(r.text) : null;
}

async function serverChips(server, roomId, id) {
  const { table } = await tableState(server, roomId);
  return table.Seats.find((s) => s.UserId === id).Chips;
}

test('two players at one table: chat, a gift and a tip, as each screen shows them', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 200000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-social') });
  const players = [];
  try {
    const a = await seatPlayer(server, 'Anaya', null);
    players.push(a);
    const b = await seatPlayer(server, 'Bharat', a.roomId);
    players.push(b);
    const bOnA = screenSeat(b.sit, a.sit);
    const aOnB = screenSeat(a.sit, b.sit);
    // A sees B arrive.
    await waitFor(async () => (await a.client.ask(`text Canvas/Seat${bOnA}/PlayerUI/Plate/Name`)).shown, 'B on A\'s screen', 20000);

    // A writes to the table.
    await a.client.click('Canvas/Chat/ChatButton');
    await settle();
    await a.client.type('Canvas/Chat/Popup/Box/Input', 'Good luck, Bharat!');
    await a.client.click('Canvas/Chat/Popup/Box/Send');
    await b.client.waitForLog('Server OnChatMessage : ', 'the chat on B', 1, 20000);
    const bubble = await b.client.ask(`text Canvas/Seat${aOnB}/Chat/Text`);
    assert.ok(bubble.ok && bubble.text.replace(/\s+/g, ' ').includes('Good luck'), `A's bubble on B: ${JSON.stringify(bubble)}`);
    const line = await b.client.ask('text Canvas/Chat/Popup/Box/Log/Content/ChatEntryOther/Text');
    assert.ok(line.ok && line.text.replace(/\s+/g, ' ').includes('says : Good luck, Bharat!'), `B's chat log: ${JSON.stringify(line)}`);

    // B answers A privately, from A's profile.
    await b.client.click(`Canvas/Seat${aOnB}/PlayerUI/Avatar/Picture`);
    await settle();
    const name = await b.client.ask('text Canvas/Profile/Popup/Box/Detail/Name');
    assert.strictEqual(name.text, 'Anaya');
    await b.client.click('Canvas/Profile/Popup/Box/Detail/Message');
    await b.client.type('Canvas/Profile/Popup/Box/MessagePage/Input', 'Thanks, you too');
    await b.client.click('Canvas/Profile/Popup/Box/MessagePage/Send');
    // A's own table message came back to it first (the table hears every
    // message, its writer too): the private one is A's second.
    await a.client.waitForLog('Server OnChatMessage : ', 'the private message on A', 2, 20000);
    const reply = await a.client.ask('text Canvas/Chat/Popup/Box/Log/Content/ChatEntryOther/Text');
    assert.ok(reply.ok && reply.text.replace(/\s+/g, ' ').includes('says : Thanks, you too'), `A's chat log: ${JSON.stringify(reply)}`);
    const sent = bodies(b.client.log(), 'Client SEND_PRIVATE_CHAT_MESSAGE : ')[0];
    assert.strictEqual(sent.PrivateUserId, a.id);

    // A buys B a gift from B's badge (the popup opens for everyone seated
    // but A, which is B alone).
    const before = await serverChips(server, a.roomId, a.id);
    await waitFor(async () => !(await a.client.ask('text Canvas/Chat/Popup/Box/Title')).shown, 'the chat closed', 5000);
    await a.client.click(`Canvas/Seat${bOnA}/PlayerUI/Gift`);
    await settle();
    await a.client.click('Canvas/Gifts/Popup/Box/Scroll/Content/1');
    await b.client.waitForLog('Server ON_GIFT_UPDATE : ', 'the gift on B', 1, 20000);
    const update = bodies(b.client.log(), 'Server ON_GIFT_UPDATE : ')[0];
    assert.deepStrictEqual([update.SitIndex, update.GiftId, update.ReceiversSitIndex], [a.sit, 1, [b.sit]]);
    const afterGift = await serverChips(server, a.roomId, a.id);
    assert.strictEqual(afterGift, before - update.GiftPrice);
    // The gift flies, plays and stays on B's own seat as its badge.
    await waitFor(async () => (await b.client.ask('image Canvas/Seat2/PlayerUI/Gift')).sprite === 'Gifts/Chocolate/Icon', 'the gift on B\'s seat', 15000);
    for (const [who, seat] of [[a, 2], [b, aOnB]]) {
      let shown;
      await waitFor(async () => (shown = await chipsOnScreen(who.client, seat)) === afterGift, `A's chips after the gift on ${who.id}'s screen`, 10000)
        .catch((e) => assert.fail(`${e.message}: ${shown}, the server counts ${afterGift}`));
    }

    // A taps the dealer's heart: 50 chips to the dealer.
    await a.client.click('Canvas/DealerService/Heart');
    await waitFor(async () => (await serverChips(server, a.roomId, a.id)) === afterGift - 50, 'the tip reached the server', 10000);
    for (const [who, seat] of [[a, 2], [b, aOnB]]) {
      let shown;
      await waitFor(async () => (shown = await chipsOnScreen(who.client, seat)) === afterGift - 50, `A's chips after the tip on ${who.id}'s screen`, 10000)
        .catch((e) => assert.fail(`${e.message}: ${shown}, the server counts ${afterGift - 50}`));
    }
    // A hires Ravi from the dealer's info: B's table names who changed the
    // dealer, and A's seat pays Ravi's price on both screens.
    const beforeDealer = await serverChips(server, a.roomId, a.id);
    await a.client.click('Canvas/DealerService/Tap');
    await settle();
    await a.client.click('Canvas/DealerService/Info/Box/Change');
    await settle();
    await a.client.click('Canvas/DealerService/Change/Box/List/DealerItem');
    await b.client.waitForLog('Server OnChangeDealer : ', 'the dealer change on B', 1, 20000);
    const change = bodies(b.client.log(), 'Server OnChangeDealer : ')[0];
    assert.deepStrictEqual([change.UserId, change.DealerId], [a.id, 0]);
    const banner = await b.client.ask('text Canvas/Message/Text');
    assert.ok(banner.shown && banner.text.startsWith('Anaya change dealer.'), `B's table message: ${JSON.stringify(banner)}`);
    const afterDealer = beforeDealer - change.DealerPrice;
    assert.strictEqual(await serverChips(server, a.roomId, a.id), afterDealer);
    for (const [who, seat] of [[a, 2], [b, aOnB]]) {
      let shown;
      await waitFor(async () => (shown = await chipsOnScreen(who.client, seat)) === afterDealer, `A's chips after the dealer on ${who.id}'s screen`, 10000)
        .catch((e) => assert.fail(`${e.message}: ${shown}, the server counts ${afterDealer}`));
    }

    const { all } = await tableState(server, a.roomId);
    assert.deepStrictEqual(all.refused, [], 'the server refused nothing');
  } finally {
    for (const p of players) {
      await p.client.stop();
      p.first.close();
    }
    await server.stop();
  }
});
