'use strict';
// What happens around the round: chat, private messages, gifts, a paid
// dealer change, tips, the voice room, reports and the player's status.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll, assertFields, sleep, waitFor, stateOnDisk } = require('../testing/helpers');

test('chat, gifts, dealer, tips, voice and reports at a table', async (t) => {
  // A long countdown keeps the round from starting while we look around.
  const server = await startServer(['--countdown-ms', '60000']);
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Anu');
  const b = await newPlayer(server, 'Bhanu');
  const c = await newPlayer(server, 'Chandu');
  const all = [a, b, c];
  t.after(() => all.forEach((p) => p.close()));
  const { roomId } = await seatAll(all);
  const room = { RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0 };

  // Table chat reaches everyone, the sender too (his seat shows the bubble).
  let m = all.map((p) => p.mark());
  a.emit('SEND_CHAT_MESSAGE', { UserId: a.id, ...room, MessageType: 'TEXT', Message: 'hello\\nthere' });
  for (const [i, p] of all.entries()) {
    const msg = await p.next('ON_CHAT_MESSAGE_RECEIVE', () => true, { since: m[i] });
    assertFields(assert, msg, { UserId: 'text', MessageType: 'text', Message: 'text' }, 'chat');
    assert.deepEqual([msg.UserId, msg.MessageType, msg.Message], [a.id, 'TEXT', 'hello\\nthere']);
  }
  m = all.map((p) => p.mark());
  b.emit('SEND_CHAT_MESSAGE', { UserId: b.id, ...room, MessageType: 'V_TEXT', Message: '3' });
  assert.equal((await c.next('ON_CHAT_MESSAGE_RECEIVE', () => true, { since: m[2] })).MessageType, 'V_TEXT');
  assert.equal((await a.request('SEND_CHAT_MESSAGE', { UserId: a.id, ...room, MessageType: 'HTML', Message: 'x' })).StatusCode, 400);

  // A private message reaches only the one player.
  m = all.map((p) => p.mark());
  a.emit('SEND_PRIVATE_CHAT_MESSAGE', { UserId: a.id, ...room, PrivateUserId: b.id, PrivateSocketId: '', Message: 'psst', MessageType: 'TEXT' });
  const priv = await b.next('ON_CHAT_MESSAGE_RECEIVE', () => true, { since: m[1] });
  assert.deepEqual([priv.UserId, priv.Message], [a.id, 'psst']);
  await sleep(100);
  assert.equal(c.events.slice(m[2]).filter((e) => e.event === 'ON_CHAT_MESSAGE_RECEIVE').length, 0);
  assert.equal((await a.request('SEND_PRIVATE_CHAT_MESSAGE', { UserId: a.id, ...room, PrivateUserId: '31337', Message: 'x' })).StatusCode, 404);

  // Gifts: the price times the receivers, from the sender; everyone sees them.
  m = all.map((p) => p.mark());
  const gift = await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, ...room, GiftId: 1, GiftPrice: 100, ReceiversUserId: [b.id, c.id], ReceiversSitIndex: [1, 2] });
  assert.equal(gift.StatusCode, 200);
  assertFields(assert, gift.Content, { Silver: 'int', Gold: 'int', Diamonds: 'int' }, 'gift ack');
  assert.equal(gift.Content.Silver, 1005000 - 200);
  for (const [i, p] of all.entries()) {
    const g = await p.next('ON_GIFT_UPDATE', () => true, { since: m[i] });
    assertFields(assert, g, { SitIndex: 'int', GiftId: 'int', ReceiversSitIndex: 'array' }, 'gift update');
    assert.deepEqual([g.SitIndex, g.GiftId, g.ReceiversSitIndex], [0, 1, [1, 2]]);
  }
  const wrongPrice = await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, ...room, GiftId: 1, GiftPrice: 1, ReceiversUserId: [b.id], ReceiversSitIndex: [1] });
  assert.equal(wrongPrice.StatusCode, 400);
  assert.equal(wrongPrice.Content.Silver, 1005000 - 200, 'a refusal carries the balances');
  assert.equal((await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, ...room, GiftId: 1, GiftPrice: 100, ReceiversUserId: [b.id], ReceiversSitIndex: [2] })).StatusCode, 400);
  // The gift shows on the receiver's seat for those who join later.
  const snap = await b.join(roomId);
  assert.equal(snap.Content.UserData.find((u) => u.UserId === b.id).GiftId, 1);

  // A paid dealer change: the others are told (the payer applied it himself).
  m = all.map((p) => p.mark());
  assert.equal((await a.request('CHANGE_TABLE_DEALER', { UserId: a.id, ...room, DealerId: 1, DealerPrice: 5 })).StatusCode, 400);
  const dealer = await a.request('CHANGE_TABLE_DEALER', { UserId: a.id, ...room, DealerId: 1, DealerPrice: 10000 });
  assert.equal(dealer.StatusCode, 200);
  assert.equal(dealer.Content.Silver, 1005000 - 200 - 10000);
  const dc = await b.next('ON_TABLE_DEALER_CHANGE', () => true, { since: m[1] });
  assertFields(assert, dc, { UserId: 'text', DealerId: 'int', DealerPrice: 'int' }, 'dealer change');
  assert.deepEqual([dc.UserId, dc.DealerId, dc.DealerPrice], [a.id, 1, 10000]);
  await sleep(50);
  assert.equal(a.events.slice(m[0]).filter((e) => e.event === 'ON_TABLE_DEALER_CHANGE').length, 0);

  // A tip to the dealer.
  m = all.map((p) => p.mark());
  assert.equal((await c.request('CHANGE_PLAYER_STATUS', { UserId: c.id, Status: 15, LastAmount: 10, ...room })).StatusCode, 400, 'tips start at 50');
  c.emit('CHANGE_PLAYER_STATUS', { UserId: c.id, Status: 15, LastAmount: 50, ...room });
  const tip = await a.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerStatus === 15, { since: m[0] });
  assert.deepEqual([tip.PlayerUserId, tip.PlayerLastAmount], [c.id, 50]);
  const after = await a.join(roomId);
  assert.deepEqual([after.Content.DealerId, after.Content.Tips], [1, 50]);

  // Voice: relayed to the others in the voice room only.
  assert.equal((await a.request('JOIN_VOICE_CHAT', { UserId: a.id, RoomId: roomId })).StatusCode, 200);
  assert.equal((await b.request('JOIN_VOICE_CHAT', { UserId: b.id, RoomId: roomId })).StatusCode, 200);
  m = all.map((p) => p.mark());
  a.emit('SEND_VOICE', { UserId: a.id, RoomId: roomId, Data: 'QUJDRA==' });
  const heard = await b.next('ON_VOICE_RECEIVE', () => true, { since: m[1] });
  assert.deepEqual([heard.UserId, heard.Data], [a.id, 'QUJDRA==']);
  assert.equal((await c.request('SEND_VOICE', { UserId: c.id, RoomId: roomId, Data: 'QUJD' })).StatusCode, 409);
  assert.equal((await b.request('LEAVE_VOICE_CHAT', { UserId: b.id, RoomId: roomId })).StatusCode, 200);
  m = all.map((p) => p.mark());
  a.emit('SEND_VOICE', { UserId: a.id, RoomId: roomId, Data: 'RUZH' });
  await sleep(150);
  for (const [i, p] of all.entries()) assert.equal(p.events.slice(m[i]).filter((e) => e.event === 'ON_VOICE_RECEIVE').length, 0);
  assert.equal((await a.request('SEND_VOICE', { UserId: b.id, RoomId: roomId, Data: 'QUJD' })).StatusCode, 403, 'nobody speaks for someone else');
  // Ten seconds of speech pass; two samples more are refused.
  const tenSeconds = Buffer.alloc(10 * 8000 * 2, 7).toString('base64');
  assert.equal(tenSeconds.length, 213336);
  assert.equal((await a.request('SEND_VOICE', { UserId: a.id, RoomId: roomId, Data: tenSeconds })).StatusCode, 200);
  const tooLong = Buffer.alloc(10 * 8000 * 2 + 4, 7).toString('base64');
  assert.equal((await a.request('SEND_VOICE', { UserId: a.id, RoomId: roomId, Data: tooLong })).StatusCode, 400);

  // Reports are kept.
  const rep = await a.request('REPORT_USER', { UserId: a.id, RoomId: roomId, Reason: 'rude', ReportUserId: b.id });
  assert.equal(rep.StatusCode, 200);
  assert.equal(typeof rep.Message, 'string');
  assert.equal((await a.request('REPORT_USER', { UserId: a.id, RoomId: roomId, Reason: 'x', ReportUserId: a.id })).StatusCode, 400);
  const state = await waitFor(() => {
    const s = stateOnDisk(server);
    return s.reports.length > 0 && s;
  }, 'the report on disk');
  assert.deepEqual(state.reports.map((r) => [r.by, r.user, r.reason]), [[a.id, b.id, 'rude']]);

  // Leaving: the others are told.
  m = all.map((p) => p.mark());
  c.emit('LEAVE_TABLE', { UserId: c.id, ...room, Status: 0, LastAmount: 0, SitIndex: 2 });
  const left = await a.next('ON_PLAYER_LEAVE_TABLE', () => true, { since: m[0] });
  assert.equal(left.UserId, c.id);
  assert.equal((await c.login()).Content.RoomId, undefined);
});
