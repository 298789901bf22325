'use strict';
// Whatever a client sends, the server refuses or ignores it and keeps going.

const test = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');
const { io } = require('socket.io-client');

const { startServer, newPlayer, seatAll, web, SETTINGS, sleep } = require('../testing/helpers');

function rawSocket(server) {
  const s = io(server.url, { transports: ['websocket'], forceNew: true, reconnection: false });
  return new Promise((resolve, reject) => {
    s.once('connect', () => resolve(s));
    s.once('connect_error', reject);
  });
}

function ask(socket, event, ...args) {
  return new Promise((resolve) => {
    const t = setTimeout(() => resolve('no answer'), 1500);
    socket.emit(event, ...args, (reply) => {
      clearTimeout(t);
      resolve(reply);
    });
  });
}

test('garbage from clients is refused or ignored and the server keeps running', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const env = server.envelope;
  const cipher = env.cipher;
  const a = await newPlayer(server, 'Good');
  const b = await newPlayer(server, 'Other');
  t.after(() => [a, b].forEach((p) => p.close()));
  const { roomId } = await seatAll([a, b]);

  // Bodies that are not envelopes, or whose Data is not what it should be.
  const s = await rawSocket(server);
  const bodies = [
    undefined,
    42,
    'text',
    [],
    { Data: 'garbage' },
    { Data: cipher.encrypt('not json') },
    { Data: cipher.encrypt('[1,2,3]') },
    { Data: cipher.encrypt('null') },
    { Data: { UserId: a.id } },
    { Data: 123 },
    Buffer.from('binary body'),
  ];
  for (const body of bodies) {
    const reply = await ask(s, 'PLAYER_LOGIN', body);
    assert.equal(env.unwrap(reply).StatusCode, 400, `refused: ${JSON.stringify(body)}`);
  }
  // Before login nothing but PLAYER_LOGIN is served.
  assert.equal(env.unwrap(await ask(s, 'GET_PLAYER_INFO', env.wrap({ UserId: a.id }))).StatusCode, 401);
  // Wrong types and missing fields at login.
  for (const req of [{}, { UserId: {} }, { UserId: [a.id] }, { UserId: 'x'.repeat(5000) }, { UserId: '999999999' }, { UserId: 12345678901234567890 }]) {
    const r = env.unwrap(await ask(s, 'PLAYER_LOGIN', env.wrap(req)));
    assert.ok(r.StatusCode === 404 || r.StatusCode === 400, `login refused: ${JSON.stringify(req).slice(0, 60)}`);
  }
  assert.equal(env.unwrap(await ask(s, 'NO_SUCH_EVENT', env.wrap({}))).StatusCode, 404);
  s.emit('CHANGE_PLAYER_STATUS', ...new Array(90).fill(1));
  s.disconnect();

  // A logged-in player sending nonsense at the table.
  const moves = [
    { Status: 'abc', LastAmount: 100 },
    { Status: 5, LastAmount: -100 },
    { Status: 5, LastAmount: 1e300 },
    { Status: 5, LastAmount: '100; DROP' },
    { Status: 99, LastAmount: 0 },
    { Status: 5, LastAmount: 100, SitIndex: 4 },
    { Status: 5, LastAmount: 100, RoomId: 'elsewhere' },
    { Status: 5, LastAmount: 100, UserId: b.id },
    { Status: 15, LastAmount: 1e15 },
    { Status: 15, LastAmount: 1 },
  ];
  for (const m of moves) {
    const r = await a.request('CHANGE_PLAYER_STATUS', { UserId: a.id, SitIndex: 0, RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0, ...m });
    assert.ok(r.StatusCode >= 400, `refused: ${JSON.stringify(m)} -> ${JSON.stringify(r)}`);
  }
  const big = 'x'.repeat(600000);
  assert.equal((await a.request('SEND_CHAT_MESSAGE', { UserId: a.id, RoomId: roomId, MessageType: 'TEXT', Message: big })).StatusCode, 400);
  assert.equal((await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, RoomId: roomId, GiftId: 1, GiftPrice: 100, ReceiversUserId: 'all', ReceiversSitIndex: 1 })).StatusCode, 400);
  assert.equal((await a.request('SEND_GIFT', { UserId: a.id, SitIndex: 0, RoomId: roomId, GiftId: 1, GiftPrice: 100, ReceiversUserId: [{}], ReceiversSitIndex: [1] })).StatusCode, 400);
  assert.equal((await a.request('CREATE_FAMILY_TABLE', { UserId: a.id, RoomName: { x: 1 }, RoomType: 6 })).StatusCode, 400);
  assert.equal((await a.request('CONVERT_DIAMOND_TO_CHIPS', { UserId: a.id, Diamonds: -5, Silver: -25000 })).StatusCode, 400);
  assert.equal((await a.request('GET_SPIN_REWARD', { UserId: a.id, SpinResult: 'lots', Type: 0 })).StatusCode, 400);

  // A 1 MB string is more than one message may carry: that connection is cut.
  const flood = await rawSocket(server);
  const cut = new Promise((r) => flood.once('disconnect', r));
  flood.emit('PLAYER_LOGIN', { Data: 'A'.repeat(1024 * 1024) });
  await cut;

  // Broken socket.io packets on a raw websocket.
  for (const frames of [['40', '42garbage'], ['40', '42["PLAYER_LOGIN",'], ['40', '4'], ['zzz'], ['40', '42["connect",{}]'], ['40', '451-["PLAYER_LOGIN",{"_placeholder":true,"num":0}]', Buffer.from([1, 2, 3])]]) {
    const ws = new WebSocket(`ws://127.0.0.1:${server.port}/socket.io/?EIO=4&transport=websocket`);
    await new Promise((r) => ws.once('open', r));
    for (const f of frames) ws.send(f);
    await sleep(50);
    ws.terminate();
  }

  // Web API nonsense.
  assert.equal((await web(server, 'Login', { UserId: a.id, LoginType: 1 }, { apiKey: null })).http, 401);
  assert.equal((await web(server, 'Login', { UserId: a.id, LoginType: 1 }, { apiKey: 'wrong' })).http, 401);
  assert.equal((await web(server, 'Login', null, { raw: 'garbage' })).body.StatusCode, 400);
  assert.equal((await web(server, 'Login', { LoginType: 'x', UserId: ['a'] })).body.StatusCode, 400);
  assert.equal((await web(server, 'NewSignUp', { LoginType: 1, Name: 'n'.repeat(5000) })).body.StatusCode, 400);
  assert.equal((await web(server, 'NewSignUp', { LoginType: 1, Name: 'Pic', ProfileType: 2, ProfileImage: 'bm90IGEgcG5n' })).body.StatusCode, 400);
  for (const p of ['/pictures/../state.json', '/pictures/%2e%2e%2fstate.json', '/..%2fstate.json', '/pictures/state.json']) {
    const r = await fetch(`${server.url}${p}`);
    assert.equal(r.status, 404, p);
  }
  const huge = await fetch(`${server.url}${SETTINGS.apiPath}SendLog`, { method: 'POST', headers: { ApiKey: SETTINGS.apiKey }, body: 'Data='.padEnd(17 * 1024 * 1024, 'A') }).catch(() => ({ status: 413 }));
  assert.equal(huge.status, 413);

  // Still serving, and still playing.
  assert.ok(server.alive());
  const mb = b.mark();
  await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: 0 });
  b.status(roomId, 1, 5, 100);
  await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id && d.LastPlayerId === b.id, { since: mb });
  const c = await newPlayer(server, 'Late');
  c.close();
  assert.doesNotMatch(server.stderr(), /uncaught|unhandled/);
});
